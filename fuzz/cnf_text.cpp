// Configuration texts through the importer, and random file images through
// export and import: no crash, and whatever is accepted comes back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/cnf_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const std::string in(reinterpret_cast<const char *>(data + 1), size - 1);
    std::string file;
    CnfTextError err;
    if (data[0] & 1) {
        // A file image: its text must give it back byte for byte.
        file = in;
        file.resize(9036, '\0');
        std::string back;
        if (!cnf_from_text(cnf_to_text(file), &back, &err) || back != file) std::abort();
    } else if (cnf_from_text(in, &file, &err)) {
        std::string back;
        if (file.size() != 9036 || !cnf_from_text(cnf_to_text(file), &back, &err) || back != file)
            std::abort();
    }
    return 0;
}
