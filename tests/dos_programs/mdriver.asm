; A DOS stand-in for GT Power's netmail driver, for the tests that run it in
; DOSBox. Started with the mail drive current, it
;   appends its command tail and CR LF to \MDRIVER.ARG,
;   appends the routing file %GTPATH%RUSHPOLL.DAT as it found it to
;     \MDRIVER.DAT,
;   "reaches" the first node of the CALL WINDOWS block: its address and
;     CR LF go to %GTPATH%GTNETDAY.LOG (made with a date line MM-DD-YY),
;   ends with the number held in \MDRIVER.RC (0 without one) and leaves 0
;     there for the next start.
        cpu 8086
        org 100h

start:  mov     sp, stack_top
        ; The tail first: nothing below touches the PSP's 80h.
        mov     dx, arg_name
        call    open_append
        mov     cl, [80h]
        xor     ch, ch
        mov     dx, 81h
        call    write_close_crlf

        call    get_gtpath
        mov     si, dat_name
        call    gt_file
        mov     ax, 3D00h
        mov     dx, path
        int     21h
        jc      rc
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, BUFSIZE
        mov     dx, buf
        int     21h
        jc      .closed
        mov     [buflen], ax
.closed: mov    ah, 3Eh
        int     21h

        mov     dx, copy_name
        call    open_append
        mov     cx, [buflen]
        mov     dx, buf
        call    write_close

        call    reach_first_node

rc:     xor     bp, bp              ; the exit code
        mov     ax, 3D00h
        mov     dx, rc_name
        int     21h
        jc      done
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, 8
        mov     dx, numbuf
        int     21h
        jc      .close
        mov     cx, ax
        mov     si, numbuf
.digit: jcxz    .close
        mov     al, [si]
        sub     al, '0'
        cmp     al, 9
        ja      .close
        xor     ah, ah
        xchg    ax, bp
        mov     dx, 10
        mul     dx
        add     bp, ax
        inc     si
        dec     cx
        jmp     .digit
.close: mov     ah, 3Eh
        int     21h
        mov     ah, 3Ch             ; the next start ends with 0
        xor     cx, cx
        mov     dx, rc_name
        int     21h
        jc      done
        mov     bx, ax
        mov     cx, 3
        mov     dx, zero_line
        call    write_close
done:   mov     ax, bp
        mov     ah, 4Ch
        int     21h

; The second line of the routing file, when it is a node line
; ("  NNN/MMM, ..."), gives the address logged as reached.
reach_first_node:
        mov     si, buf
        mov     cx, [buflen]
.eol:   jcxz    .none
        lodsb
        dec     cx
        cmp     al, 10
        jne     .eol
        cmp     cx, 9
        jb      .none
        cmp     word [si], '  '
        jne     .none
        mov     al, [si+2]
        sub     al, '0'
        cmp     al, 9
        ja      .none
        add     si, 2
        mov     di, addr
        mov     cx, 7
        rep     movsb
        mov     si, log_name
        call    gt_file
        mov     ax, 3D02h
        mov     dx, path
        int     21h
        jnc     .opened
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, path
        int     21h
        jc      .none
        mov     bx, ax
        call    date_line
        jmp     .append
.opened: mov    bx, ax
        mov     ax, 4202h
        xor     cx, cx
        xor     dx, dx
        int     21h
.append: mov    cx, 9
        mov     dx, addr
        call    write_close
.none:  ret

; Writes "MM-DD-YY" CR LF to handle BX.
date_line:
        mov     ah, 2Ah
        int     21h
        push    dx
        mov     al, dh
        mov     di, datebuf
        call    two_digits
        pop     dx
        mov     al, dl
        call    two_digits
        mov     ax, cx
        sub     ax, 1900
        mov     dl, 100
        div     dl
        mov     al, ah
        call    two_digits
        mov     ah, 40h
        mov     cx, 10
        mov     dx, datebuf
        int     21h
        ret
two_digits:                         ; AL (0-99) at DI, then a dash
        xor     ah, ah
        mov     dl, 10
        div     dl
        add     ax, '00'
        stosw
        inc     di
        ret

; GTPATH's value at `path`, ending in a backslash; DI stays after it.
get_gtpath:
        push    ds
        mov     ds, [2Ch]
        xor     si, si
.var:   cmp     byte [si], 0
        je      .missing
        mov     di, gtpath_eq
        mov     cx, 7
        push    si
.cmp:   mov     al, [si]
        cmp     al, [cs:di]
        jne     .next
        inc     si
        inc     di
        loop    .cmp
        pop     ax
        mov     di, path
        push    es
        push    cs
        pop     es
.copy:  lodsb
        or      al, al
        jz      .copied
        stosb
        jmp     .copy
.copied: pop    es
        pop     ds
        cmp     di, path
        je      .slash
        cmp     byte [di-1], '\'
        je      .end
.slash: mov     al, '\'
        stosb
.end:   mov     [gtend], di
        ret
.next:  pop     si
.skip:  lodsb
        or      al, al
        jnz     .skip
        jmp     .var
.missing:
        pop     ds
        mov     di, path
        mov     [gtend], di
        ret

; The name at SI after GTPATH, at `path`.
gt_file:
        mov     di, [gtend]
.c:     lodsb
        stosb
        or      al, al
        jnz     .c
        ret

; Opens (or creates) the file named at DX for appending: handle in BX.
open_append:
        push    dx
        mov     ax, 3D01h
        int     21h
        pop     dx
        jnc     .seek
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      fail
        mov     bx, ax
        ret
.seek:  mov     bx, ax
        mov     ax, 4202h
        xor     cx, cx
        xor     dx, dx
        int     21h
        ret
fail:   mov     ax, 4C01h
        int     21h

write_close_crlf:
        mov     ah, 40h
        int     21h
        mov     cx, 2
        mov     dx, crlf
write_close:
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
        ret

arg_name   db '\MDRIVER.ARG', 0
copy_name  db '\MDRIVER.DAT', 0
rc_name    db '\MDRIVER.RC', 0
dat_name   db 'RUSHPOLL.DAT', 0
log_name   db 'GTNETDAY.LOG', 0
gtpath_eq  db 'GTPATH='
zero_line  db '0'
crlf       db 13, 10
addr       db '???/???', 13, 10
datebuf    db 'MM-DD-YY', 13, 10
BUFSIZE    equ 16384

section .bss
buflen  resw 1
gtend   resw 1
numbuf  resb 8
path    resb 128
buf     resb BUFSIZE
        resb 256
stack_top:
