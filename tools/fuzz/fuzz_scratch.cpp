/*
 * Writes each input over the same scratch file, or lays it as an override on an otherwise empty
 * archive for readers that want one named file.
 */
#include "fuzz/fuzz_scratch.h"

#include <vector>

#include "../../tests/scratch_folder.h"
#include "wakpack/wak_writer.h"

namespace kr::fuzz {

const std::filesystem::path& write_scratch_archive(const uint8_t* data, size_t size) {
    // Static, so the folder is made once and the returned reference stays valid between inputs.
    static const test::ScratchFolder folder("kr_fuzz");
    static const std::filesystem::path archive = folder / "data.wak";
    write_bytes_file(archive, std::vector<uint8_t>(data, data + size));
    return archive;
}

std::unique_ptr<Wak> archive_with(std::string_view path, const uint8_t* data, size_t size) {
    static const uint8_t kEmptyArchive[16] = {};
    auto wak = std::make_unique<Wak>(write_scratch_archive(kEmptyArchive, sizeof kEmptyArchive));
    wak->set_override(path, std::vector<uint8_t>(data, data + size));
    return wak;
}

}  // namespace kr::fuzz
