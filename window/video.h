// Display adapter, text mode description, cursor, pages, palettes, colours
// and the three output paths (direct, retrace-synchronised, BIOS).
#pragma once
#include <cstdint>

struct ADAPTER {
    int present;
    int active;
};
struct EGA_ADAPTER {
    int present;
    int active;
    unsigned char palette[23][16];
    unsigned char blank[16];
};
extern ADAPTER mda, cga, vga, hga;
extern EGA_ADAPTER ega;

struct VIDEO {
    int mode;
    int mono;
    int enabled;
    int blinking;
    int ega_vga;
    int ega_color;
    int enhanced;
    int char_height;
    int cursor_shape;
    uint8_t *base;
    uint8_t *write_addr;
    uint8_t *display_addr;
    int startup_mode;
};
struct SCREEN {
    int cols;
    int rows;
    int page_size;
    int active_page;
    int write_page;
};
struct STARTUP {
    int mode;
    int cols;
    int page_size;
    int page;
    int cursor_top;
    int cursor_bot;
    unsigned char saved_palette[16];
};
extern VIDEO video;
extern SCREEN screen;
extern STARTUP startup;

// Output switches.
extern int SNOW;
extern int BIOS;

// Colour names (init_colors).
extern unsigned char black, blue, green, cyan, red, magenta, brown, white, grey, lblue, lgreen,
    lcyan, lred, lmagenta, yellow, lwhite, bright, blink;

int init_video();
void get_video_adapter();
int hercules_present();
int get_startup_config_();
int video_mode(int mode);
int get_char_ht();
void set_active_page(int page);
void set_write_page(int page);
// Called by set_write_page with the new page, so that the window layer can
// give every window the priority it holds on that page; null until the
// window layer installs it.
extern void (*write_page_hook_)(int page);
void set_absolute_cursor_size(int top, int bottom, int absolute);
int get_cursor_size();
void get_cursor_position(int *column, int *row);
void get_cursorx_position(int *column, int *row, int page);
void cursor(int column, int row);
void cursorx(int column, int row, int page);
int curs(int on);
void init_palette();
void get_palette_(unsigned char *destination, int entry);
void load_palette(int n);
void set_color(int value, int index, int n);
void load_color(int value, int index, int n);
int video_off();
int video_on();
void restore_video();
void init_colors();

// Output primitives.
void bios_writec(int column, int row, uint16_t cell);
void bios_write(int column, int row, const uint16_t *cells, int count);
void bios_putc(uint16_t cell);
void bios_puts(const uint16_t *cells);
void bios_read(unsigned char *chars, int count);
void bios_gets(uint16_t *cells);
void snow_writec_(uint8_t *address, uint16_t cell);
int snow_write_(uint8_t *address, const uint16_t *cells, int count);
void snow_puts_(uint8_t *address, const uint16_t *cells);
void snow_read_(unsigned char *chars, const uint8_t *address, int count);
