; RUSHRUN.COM: starts one DOS program inside DOSBox for Rushpoll and says
; what became of it. The batch makes the scratch drive current and runs it
; there. It reads ?:\RUSHRUN.ARG (? = that drive):
;   the drive and directory to make current, NUL-ended;
;   the program's DOS path, NUL-ended;
;   a file that must be there first (a batch file for COMMAND /C), or
;     nothing, NUL-ended;
;   the command tail as DOS keeps it: length byte, text, CR;
;   the variables to set, each NAME=value NUL-ended, then one more NUL.
; The program gets this program's environment with those variables put in,
; exactly as given (no batch file reads them). When it has ended,
; ?:\RUSHRUN.SCR gets the 4000 bytes of the text page it left, and
; ?:\RUSHRUN.RES one line:
;   "R code type"  it ran: its exit code and how it ended (INT 21h 4Dh);
;   "E error"      DOS could not start it (INT 21h 4Bh's error code);
;   "C error"      the drive or directory could not be made current;
;   "E error"      also: the file that must be there is not (INT 21h 4300h);
;   "A 0"          the argument file could not be read or did not fit.
; Assemble: nasm -f bin -o RUSHRUN.COM dosbox_helper.asm; pc/exec/dosbox_helper.cpp
; holds the bytes (a test compares them with this source).
        cpu 8086
        org 100h

ARGSIZE  equ 4096
PENVSIZE equ 4096
ENVSIZE  equ 8192

start:  mov     sp, stack_top
        mov     bx, image_end
        add     bx, 15
        mov     cl, 4
        shr     bx, cl
        mov     ah, 4Ah             ; give the rest of memory back
        int     21h

        mov     ah, 19h
        int     21h
        add     al, 'A'
        mov     [arg_name], al
        mov     [res_name], al
        mov     [scr_name], al

        mov     ax, 3D00h
        mov     dx, arg_name
        int     21h
        jc      bad_args
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, ARGSIZE
        mov     dx, args
        int     21h
        pushf
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     cx
        popf
        jc      bad_args
        cmp     cx, ARGSIZE
        jae     bad_args
        mov     bx, args
        add     bx, cx
        mov     word [bx], 0        ; a cut file still ends

        ; The fields.
        mov     si, args
        mov     [dir_at], si
        call    skip_str
        mov     [prog_at], si
        call    skip_str
        mov     [check_at], si
        call    skip_str
        mov     [tail_at], si
        mov     al, [si]
        xor     ah, ah
        add     si, ax
        add     si, 2
        mov     [env_at], si

        ; The drive and directory.
        mov     si, [dir_at]
        mov     dl, [si]
        and     dl, 0DFh
        sub     dl, 'A'
        mov     ah, 0Eh
        int     21h
        mov     ah, 19h
        int     21h
        cmp     al, dl
        mov     ax, 15              ; invalid drive
        jne     bad_dir
        mov     ah, 3Bh
        mov     dx, [dir_at]
        int     21h
        jc      bad_dir

        mov     dx, [check_at]
        mov     bx, dx
        cmp     byte [bx], 0
        je      .checked
        mov     ax, 4300h
        int     21h
        jnc     .checked
        mov     [prog_at], dx       ; the message names the missing file
        jmp     no_start
.checked:
        call    build_env
        jc      bad_args

        ; FCBs from the tail, as the command interpreter makes them.
        mov     si, [tail_at]
        inc     si
        mov     di, fcb1
        mov     ax, 2901h
        int     21h
        mov     di, fcb2
        mov     ax, 2901h
        int     21h

        mov     ax, [tail_at]
        mov     [pb_tail], ax
        mov     [pb_tail+2], cs
        mov     word [pb_fcb1], fcb1
        mov     [pb_fcb1+2], cs
        mov     word [pb_fcb2], fcb2
        mov     [pb_fcb2+2], cs
        mov     ax, cs
        mov     bx, env_area
        mov     cl, 4
        shr     bx, cl
        add     ax, bx
        mov     [pb_env], ax

        mov     [save_sp], sp
        mov     [save_ss], ss
        mov     ax, 4B00h
        mov     dx, [prog_at]
        mov     bx, pblock
        int     21h
        cli
        mov     ss, [cs:save_ss]
        mov     sp, [cs:save_sp]
        sti
        push    cs
        pop     ds
        push    cs
        pop     es
        jc      no_start

        mov     ah, 4Dh
        int     21h
        mov     [code], ax
        call    save_screen
        mov     byte [res_kind], 'R'
        mov     di, res_num
        mov     al, [code]
        xor     ah, ah
        call    put_num
        mov     byte [di], ' '
        inc     di
        mov     al, [code+1]
        xor     ah, ah
        call    put_num
        jmp     finish

no_start:
        push    ax
        mov     dx, cant_msg
        mov     cx, cant_len
        mov     si, [prog_at]
        call    say_failure
        call    save_screen
        pop     ax
        mov     byte [res_kind], 'E'
        jmp     result

bad_dir:
        push    ax
        mov     dx, cd_msg
        mov     cx, cd_len
        mov     si, [dir_at]
        call    say_failure
        call    save_screen
        pop     ax
        mov     byte [res_kind], 'C'
        jmp     result
bad_args:
        mov     byte [res_kind], 'A'
        xor     ax, ax
result: mov     di, res_num
        call    put_num
finish: mov     byte [res_kind+1], ' '
        mov     word [di], 0A0Dh
        add     di, 2
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, res_name
        int     21h
        jc      .done
        mov     bx, ax
        mov     cx, di
        mov     dx, res_kind
        sub     cx, dx
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
.done:  mov     al, [code]
        mov     ah, 4Ch
        int     21h

; SI past the NUL-ended string it points at.
skip_str:
        lodsb
        or      al, al
        jnz     skip_str
        ret

; The number in AX as decimal text at DI; DI past it.
put_num:
        mov     bx, 10
        xor     cx, cx
.div:   xor     dx, dx
        div     bx
        push    dx
        inc     cx
        or      ax, ax
        jnz     .div
.out:   pop     ax
        add     al, '0'
        stosb
        loop    .out
        ret

; The screen gets "<CX bytes at DX><string at SI>: DOS error <AX>" and CR LF.
say_failure:
        push    ax
        call    say
        mov     dx, si
        call    skip_str
        mov     cx, si
        sub     cx, dx
        dec     cx
        call    say
        mov     dx, err_msg
        mov     cx, err_len
        call    say
        pop     ax
        mov     di, res_num
        call    put_num
        mov     cx, di
        mov     dx, res_num
        sub     cx, dx
        call    say
        mov     dx, crlf
        mov     cx, 2
        jmp     say

; CX bytes at DX to the screen.
say:    mov     bx, 1
        mov     ah, 40h
        int     21h
        ret

; ZF set when the strings at SI and DI have the same name before "=".
name_eq:
        push    si
        push    di
.cmp:   mov     al, [si]
        cmp     al, [di]
        jne     .out
        cmp     al, '='
        je      .out
        or      al, al
        jz      .none
        inc     si
        inc     di
        jmp     .cmp
.none:  or      al, 1
.out:   pop     di
        pop     si
        ret

; SI's string to DI, NUL and all, while there is room; CF when there was not.
copy_str:
        cmp     di, env_end - 1
        jae     .full
        lodsb
        stosb
        or      al, al
        jnz     copy_str
        clc
        ret
.full:  stc
        ret

; The child's environment at env_area: the variables given, then this
; program's own that they do not replace. CF when it does not fit.
build_env:
        mov     di, penv
        mov     ax, [2Ch]
        or      ax, ax
        jz      .copied
        push    ds
        mov     ds, ax
        xor     si, si
        mov     cx, PENVSIZE - 2
.copy:  lodsb
        stosb
        or      al, al
        jnz     .next
        cmp     byte [si], 0
        je      .copied_ds
.next:  loop    .copy
.copied_ds:
        pop     ds
.copied:
        xor     al, al
        stosb
        stosb

        mov     di, env_area
        mov     si, [env_at]
.ours:  cmp     byte [si], 0
        je      .theirs
        call    copy_str
        jc      .done
        jmp     .ours
.theirs:
        mov     si, penv
.each:  cmp     byte [si], 0
        je      .end
        mov     bx, [env_at]
.given: cmp     byte [bx], 0
        je      .keep
        push    di
        mov     di, bx
        call    name_eq
        pop     di
        je      .drop
        push    si
        mov     si, bx
        call    skip_str
        mov     bx, si
        pop     si
        jmp     .given
.keep:  call    copy_str
        jc      .done
        jmp     .each
.drop:  call    skip_str
        jmp     .each
.end:   cmp     di, env_end
        cmc
        jc      .done
        mov     byte [di], 0
.done:  ret

; The text page shown now to ?:\RUSHRUN.SCR.
save_screen:
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, scr_name
        int     21h
        jc      .done
        mov     bx, ax
        push    ds
        mov     ax, 40h
        mov     ds, ax
        mov     dx, [4Eh]
        mov     cx, 0B800h
        cmp     byte [49h], 7
        jne     .colour
        mov     cx, 0B000h
.colour:
        mov     ds, cx
        mov     cx, 4000
        mov     ah, 40h
        int     21h
        pop     ds
        mov     ah, 3Eh
        int     21h
.done:  ret

arg_name db '?:\RUSHRUN.ARG', 0
res_name db '?:\RUSHRUN.RES', 0
scr_name db '?:\RUSHRUN.SCR', 0
cant_msg db 'Cannot start '
cant_len equ $ - cant_msg
cd_msg   db 'Cannot change to '
cd_len   equ $ - cd_msg
err_msg  db ': DOS error '
err_len  equ $ - err_msg
crlf     db 13, 10
code     dw 0

section .bss
        alignb  16
env_area resb ENVSIZE
env_end:
penv     resb PENVSIZE
args     resb ARGSIZE + 2
dir_at   resw 1
prog_at  resw 1
check_at resw 1
tail_at  resw 1
env_at   resw 1
save_sp  resw 1
save_ss  resw 1
pblock:
pb_env   resw 1
pb_tail  resw 2
pb_fcb1  resw 2
pb_fcb2  resw 2
fcb1     resb 37
fcb2     resb 37
res_kind resb 1
         resb 1
res_num  resb 16
         resb 512
stack_top:
image_end:
