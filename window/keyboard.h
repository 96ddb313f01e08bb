// Keyboard (BIOS key codes: scan code high, character low) and fine delays.
#pragma once

extern int enhanced_kbd;
extern int kbd_clear;
extern unsigned int lastkey;

int bios_kbd(int function);
int bios_key(int function);
int key_ready();
void clear_kbd();
int kbd_state_(int function, int mask);
int isinset_(const int *keyset, int key);
int inkey();
int is_key(int key);
int get_key(int *scan, int *character);
int return_keyinfo();
int kbd_type();
void ms_delay(double seconds);
