#pragma once
// The family's per-model data (tapes, feeds, capability words, colour, printer id, margins),
// read from model files under <data>/models and answered through the table calls the printer
// access makes of a driver's info library. The file format is described in data/models/README.md.
#include "vx/base/types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx::print {

struct ModelTape {
    WORD id = 0;
    std::string pageSize;  // the PPD PageSize keyword that selects this tape, when any
    SHORT length = 0, lengthMm = 0, topOffset = 0, printLength = 0, length6 = 0;
    std::u16string name, name2;
    SHORT width = 0, widthMm = 0, leftOffset = 0, printWidth = 0, width5 = 0, width6 = 0;
    DWORD flags = 0;
    WORD altId = 0;
    BYTE subKind = 1;
    WORD paperCode = 0;
    BYTE extra[5] = {};
    // Index-279 record: flags to add, then extra margins left, top, right, bottom.
    DWORD extraFlags = 0;
    LONG extraMargins[4] = {};
};

struct ModelFeed {
    BYTE code = 0;
    SHORT margin = 0;
};

struct ModelFile {
    std::u16string fileName;  // the name it was loaded by ("Info Dll" value)
    std::u16string driver;    // make-and-model the model serves
    std::u16string description;
    DWORD printerId = 0;
    std::u16string converter;  // the converter build its transfers use; empty: chosen by printer id
    DWORD caps = 0;
    DWORD caps2 = 0;
    LONG colour = -1;  // index 271, -1 when the model has none
    LONG v274 = -1, v275 = -1, v276 = -1;
    size_t privateSize = 0;  // driver's private bytes after the standard settings
    WORD privateMarker = 0;
    WORD defaultTape = 0;
    // The driver's template answer (QueryInfo 7, 0, 0): non-zero writes tdx templates in
    // UTF-16 and goes to the template's CSV export; 0 the ANSI form.
    DWORD tdxInfo = 0;
    std::vector<ModelTape> tapes;
    std::vector<ModelTape> sheets;  // index 277
    std::vector<ModelFeed> feeds;
};

// Parses a model file; false with a reason when it is malformed, truncated, too large or when
// a declared count does not match the records it holds.
bool ParseModelFile(std::string_view text, ModelFile& out, std::string* error = nullptr);

// The data folder: $VX_DATA_DIR when set, else "<program folder>/../data" when it exists, else
// "<program folder>/data".
std::string DataFolder();
// Overrides the data folder (tests); empty goes back to the default.
void SetDataFolder(std::string folder);

// A loaded model: the stand-in for a driver's info library.
class ModelLibrary {
public:
    explicit ModelLibrary(ModelFile model) : model_(std::move(model)) {}
    const ModelFile& Model() const { return model_; }

    // The table call: device and port in 8-bit text (unused: one model per library), the
    // index, an output buffer or null (then only the count or value is returned), the 8-bit
    // settings or null. -1 when the index is not available.
    LONG MyDeviceCapabilities(const char* device, const char* port, WORD index, void* output, const BYTE* devmode) const;
    // The driver's info call: (7, 0, 0) is the template answer (ModelFile::tdxInfo); any other
    // question is not asked of a model file and answers 0.
    DWORD QueryInfo(int code, int a, int b) const { return code == 7 && a == 0 && b == 0 ? model_.tdxInfo : 0; }

private:
    ModelFile model_;
};

// Loads "<data>/models/<fileName>"; the name must be a plain file name. Null when it is
// missing or does not parse (error then says why).
std::unique_ptr<ModelLibrary> LoadModelLibrary(std::u16string_view fileName, std::string* error = nullptr);

// The model file registered for a make-and-model: the file whose Driver equals it exactly.
// Empty when the driver is not of the family.
std::u16string FindModelFileForDriver(std::u16string_view makeAndModel);

// The machine key of a driver of the family (under HKEY_LOCAL_MACHINE).
std::u16string DriverKeyPath(std::u16string_view driver);

// The set-up of a model, as a driver's installer makes it: the machine key of the model's
// driver gets "Info Dll" (the model file), "ModelID" (the file's name without extension: the
// prefix of the driver's files, such as the PPD of a queue named after it), and
// "TransferChangeCmd" and "EnableProbingPrinterInfo" 0 (no sample model needs the mode change
// or lets its print volume be read). The driver name is answered. False with a reason when the
// model does not load or the key cannot be written.
bool InstallModel(std::u16string_view fileName, std::u16string* driver = nullptr, std::string* error = nullptr);

// The set-up's record of the printer (queue) it installed last, which the programs take as the
// family's default printer while the user has chosen none.
bool RecordInstalledPrinter(std::u16string_view queue);

} // namespace vx::print
