// `tarn-codecs thumbnails [--type LETTER] INPUT... OUT.png`: the first picture of each input on one contact
// sheet, a caption per tile. --type applies to the inputs after it (wavelet fields, *.field, are found by
// their suffix).

#include <cstdio>

#include "tarn-codecs/command.h"
#include "tarn-codecs/contact_sheet.h"

namespace tarntool {
namespace {

int runThumbnails(const Arguments& args)
{
    std::vector<SheetInput> inputs;
    unsigned char letter = 0;
    bool usable = true;
    for (size_t i = 0; i < args.size() && usable; ++i) {
        if (args[i] == "--type" && i + 1 < args.size() && args[i + 1].size() == 1)
            letter = static_cast<unsigned char>(args[++i][0]);
        else if (!args[i].empty() && args[i][0] != '-')
            inputs.push_back(SheetInput{args[i], letter});
        else
            usable = false;
    }
    if (!usable || inputs.size() < 2) {
        std::fprintf(stderr, "usage: tarn-codecs thumbnails [--type LETTER] INPUT... OUT.png\n");
        return 2;
    }
    const std::string out = inputs.back().path;
    inputs.pop_back();
    const SheetResult result = writeContactSheet(inputs, out);
    for (const std::string& error : result.errors)
        std::fprintf(stderr, "thumbnails: %s\n", error.c_str());
    if (!result.written) {
        std::fprintf(stderr, "thumbnails: no sheet written\n");
        return 1;
    }
    std::printf("thumbnails: %d of %zu inputs on %s\n", result.tiles, inputs.size(), out.c_str());
    return result.errors.empty() ? 0 : 1;
}

CommandRegistration registration("thumbnails",
                                 "thumbnails [--type LETTER] INPUT... OUT.png  first pictures on one contact sheet",
                                 runThumbnails);

}  // namespace
}  // namespace tarntool
