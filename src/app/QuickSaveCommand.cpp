// Ctrl+S: the cut-out saved without a dialog, beside the last save and in its format.
#include "app/FolderSteps.h"
#include "app/Unit1.h"
#include "base/Exception.h"
#include "base/PathParts.h"
#include "cutout/Unit2.h"
#include "ui/BusyCursor.h"
#include "ui/Files.h"

using namespace ui;

namespace {

constexpr unsigned NoteMilliseconds = 2000;
// Bounds the names tried, so that a folder where every write fails ends in an error, not an
// endless loop.
constexpr int MostQuickSaveAttempts = 10000;

}  // namespace

void TForm1::ShowSaveNote(const std::string& text) {
    // The note window is made when first needed and then reused.
    if (!quickSaveNote_) quickSaveNote_ = std::make_unique<TNote>(Handle());
    quickSaveNote_->ShowBelow(Form2->Left(), Form2->Top() + Form2->Height() + 2, Form2->Top(), text, NoteMilliseconds);
}

std::string TForm1::LosslessSaveNote(const std::string& fileName) { return "無劣化で保存しました: " + fileName; }

void TForm1::QuickSave() {
    // Without an earlier save there is no folder or format to follow, and without a picture name
    // no stem, so the dialog takes over.
    if (LastSaveName.empty() || PictureFileName.empty()) return Button2Click(this);
    const BusyCursor busy;
    const std::string folder = base::FolderPart(LastSaveName), extension = base::ExtensionPart(LastSaveName);
    const std::string stem = base::NameStem(PictureFileName);
    std::optional<std::vector<std::uint8_t>> lossless = LosslessCutout(LastSaveName);
    // The cut-out is encoded once, before any name is tried. Moving the bytes out leaves the
    // optional engaged, so it can still choose the note below.
    const std::vector<std::uint8_t> data = lossless ? std::move(*lossless) : EncodeCutout(LastSaveName);
    const int width = Form2->ClientWidth(), height = Form2->ClientHeight();
    for (int attempt = 1; attempt <= MostQuickSaveAttempts; ++attempt) {
        const std::string name = app::QuickSaveName(stem, width, height, extension, attempt);
        // A name that exists, or that WriteNewFile turns down, passes to the next attempt.
        if (FileExists(folder + name) || !WriteNewFile(folder + name, data)) continue;
        ShowSaveNote(lossless ? LosslessSaveNote(name) : name);
        return;
    }
    // The error names the first attempt's file, not the last one tried.
    throw base::Exception(
        base::WithFileName("ファイル %s を作成できません", folder + app::QuickSaveName(stem, width, height, extension, 1)));
}
