; An MZ program DOS cannot load: its header asks for FFFFh paragraphs more
; than the image (bytes 0Ah-0Bh), more than any DOS has.
        cpu 8086
        org 0
        db      'MZ'
        dw      (image_end - $$) % 512 ; bytes in the last page
        dw      (image_end - $$ + 511) / 512
        dw      0                   ; relocations
        dw      2                   ; header paragraphs
        dw      0FFFFh              ; minimum paragraphs beyond the image
        dw      0FFFFh              ; maximum
        dw      0                   ; SS
        dw      100h                ; SP
        dw      0                   ; checksum
        dw      0                   ; IP
        dw      0                   ; CS
        dw      1Ch                 ; relocation table
        dw      0                   ; overlay
        times 32 - ($ - $$) db 0
code:   mov     ax, 4C00h
        int     21h
image_end:
