// The run-time library's console: on a terminal it writes into video memory
// like the DOS console; without one, text goes to standard output.
#pragma once

void con_clrscr();
void con_textcolor(int color);
void con_cputs(const char *text);
int con_cprintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void con_gotoxy(int x, int y); // 1-based, column first
int con_wherex();
int con_wherey();
void con_sound(unsigned hz);
void con_nosound();
void con_delay(unsigned ms);
void con_sleep(unsigned seconds);
