; A DOS program that shows text and fails, for the tests that keep a DOS
; program's screen: two lines through DOS, one straight into video memory
; on row 10, then exit code 7.
        cpu 8086
        org 100h

        mov     ah, 9
        mov     dx, lines
        int     21h
        mov     ax, 0B800h
        mov     es, ax
        mov     di, 10 * 160
        mov     si, direct
        mov     ah, 07h
.put:   lodsb
        or      al, al
        jz      .done
        stosw
        jmp     .put
.done:  mov     ax, 4C07h
        int     21h

lines   db 'SAYTEXT: no carrier', 13, 10, 'SAYTEXT: giving up  ', 13, 10, '$'
direct  db 'Straight to the screen', 0
