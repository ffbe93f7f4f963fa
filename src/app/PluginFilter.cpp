/*
 * Builds an open filter directly as text: "*.PIC" joins the combined first entry, then adds
 * "|*.PIC形式|*.PIC" as its own.
 */
#include "app/PluginFolder.h"

namespace app {

std::string OpenFilterWithPlugins(const std::vector<std::string>& extensions) {
    std::string all = "*.BMP;*.SYS";
    std::string entries;
    for (const std::string& extension : extensions) {
        all += ";" + extension;
        entries += "|" + extension + "形式|" + extension;
    }
    return "画像ファイル(" + all + ")|" + all + entries;
}

}  // namespace app
