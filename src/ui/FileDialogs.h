#pragma once
#include <optional>
#include <string>

#include "ui/PreviewDecoder.h"

namespace ui {

// The file dialogs, Unicode. Filters are "description|patterns|description|patterns".
class TOpenDialog {
public:
    std::string Filter;
    int FilterIndex = 1;  // from 1; after a choice, the file type the user left it at
    std::string InitialDir;  // the folder the dialog starts in; empty: the system's choice
    std::string FileName;
    PreviewSource Preview;  // what the preview pane reads besides the dialog's own readers
    // Shows the open dialog with the picture preview pane; true when the user chose a file
    // (FileName). A typed name of a file that does not exist is accepted.
    bool Execute();
};

class TSaveDialog {
public:
    std::string Filter;
    int FilterIndex = 1;  // from 1; after a choice, the file type the user left it at
    std::string InitialDir;  // the folder the dialog starts in; empty: the system's choice
    std::string DefaultExt;  // without the full stop, e.g. "JPG"
    std::string FileName;
    // Shows the save dialog; replacing an existing file is not asked about.
    bool Execute();
};

struct FileDialogRequest {
    bool Save = false;
    std::string Filter;
    int FilterIndex = 1;
    std::string DefaultExt;
    std::string InitialDir;
};

// "a|b|c|d" -> "a\0b\0c\0d\0\0" as the common dialogs take it.
std::wstring DialogFilter(const std::string& filter);

}  // namespace ui
