// The DOS text reader the streams once were, as a model over a string:
// getc with an ungetc after a CR, CR LF as "\n", Ctrl-Z the end, the
// end-of-file flag set by a read that met the end (also a look past a CR),
// and line reads of at most n-1 characters.
#pragma once
#include <cstdio>
#include <string>

struct OldTextReader {
    std::string bytes;
    bool text = true;
    size_t pos = 0;
    bool eof = false, ctrl_z = false;

    int raw() {
        if (pos >= bytes.size()) {
            eof = true;
            return EOF;
        }
        return static_cast<unsigned char>(bytes[pos++]);
    }
    int getc() {
        if (ctrl_z) return EOF;
        int c = raw();
        if (!text) return c;
        if (c == 0x1A) {
            ctrl_z = true;
            return EOF;
        }
        if (c == '\r') {
            int next = raw();
            if (next == '\n') return '\n';
            if (next != EOF) --pos;
        }
        return c;
    }
    // As fgets into a buffer of n: true when it gave a line.
    bool gets(std::string *line, int n) {
        line->clear();
        while (static_cast<int>(line->size()) < n - 1) {
            int c = getc();
            if (c == EOF) break;
            *line += static_cast<char>(c);
            if (c == '\n') break;
        }
        return !line->empty() || n <= 1;
    }
    bool at_end() const { return eof || ctrl_z; }
};
