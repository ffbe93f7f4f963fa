#include "app/CommandLine.h"

#include "ui/Win.h"

#include <shellapi.h>

namespace app {

std::string FirstFileArgument(const wchar_t* commandLine) {
    // An empty command line would make CommandLineToArgvW answer with the program's path.
    if (!commandLine || !*commandLine) return "";
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
    if (!arguments) return "";
    const std::string first = count >= 2 ? ui::Narrow(arguments[1]) : "";
    LocalFree(arguments);
    return first;
}

}  // namespace app
