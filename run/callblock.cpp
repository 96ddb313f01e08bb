/*
 * Formats the CALL WINDOWS block as text and puts it into RUSHPOLL.DAT. A rewrite runs from
 * open_block through the caller's heading and node lines to write_block_end and close_block. It
 * overwrites in place, so line lengths and the line count decide what is covered.
 */
#include "run/callblock.h"

#include <cstdio>
#include <string>

#include "run/files.h"

namespace {

// The first block's end line is one character longer than a rewrite's, so
// that a rewrite never reaches the copied sections.
const std::string END_LINE_FIRST = "END" + std::string(36, ' ') + "\n";
const std::string END_LINE_REWRITE = "END" + std::string(35, ' ') + "\n";
const std::string SPARE_LINE = std::string(38, ' ') + "\n";

} // namespace

std::string node_line_text(const NODE_ENTRY &e, const char *closing) {
    char line[96];
    // With a five-character closing this makes 38 characters before the LF, the length of
    // SPARE_LINE and END_LINE_REWRITE; modifiers are padded or cut to 13.
    std::snprintf(line, sizeof line, "  %c%c%c/%c%c%c, %.02d:%.02d-%s %13.13s  \n", e.net[0],
                  e.net[1], e.net[2], e.node[0], e.node[1], e.node[2], start.ti_hour, start.ti_min,
                  closing, e.modifiers);
    return line;
}

std::string run_node_line_text(const NODE_ENTRY &e) {
    char line[96];
    std::snprintf(line, sizeof line, "  %c%c%c/%c%c%c, %.02d:%.02d-%.02d:%.02d %13.13s  \n",
                  e.net[0], e.net[1], e.net[2], e.node[0], e.node[1], e.node[2], start.ti_hour,
                  start.ti_min, end.ti_hour, end.ti_min, e.modifiers);
    return line;
}

std::string first_block_end_text() {
    std::string text = END_LINE_FIRST;
    for (int n = 0; n < TOT_TAG; ++n)
        text += SPARE_LINE;
    return text;
}

std::string block_end_text(int lines) {
    std::string text = END_LINE_REWRITE;
    for (int n = lines; n < TOT_TAG; ++n)
        text += SPARE_LINE;
    return text;
}

void write_node_line(DOSFILE *f, const NODE_ENTRY &e, const char *closing) {
    dos_fputs(node_line_text(e, closing).c_str(), f);
}

void write_run_node_line(DOSFILE *f, const NODE_ENTRY &e) {
    dos_fputs(run_node_line_text(e).c_str(), f);
}

void write_first_block_end(DOSFILE *f) {
    dos_fputs(first_block_end_text().c_str(), f);
}

void write_block_end(DOSFILE *f, int lines) {
    dos_fputs(block_end_text(lines).c_str(), f);
}

// Mode r+ does not truncate, so the sections behind the block survive.
DosFile open_block() {
    const std::string path = VARS.GTP + "RUSHPOLL.DAT";
    // Our own file: a link put in its place is never followed.
    DosFile f(dos_fopen_own(path, "r+t"));
    if (!f && errno == ELOOP) link_refused(path);
    if (!f) error_opening(path);
    return f;
}

void close_block(DosFile &f) {
    // release() gives up ownership, so the destructor cannot close the file again.
    if (dos_fclose(f.release()) != 0) write_failed(VARS.GTP + "RUSHPOLL.DAT");
}
