// Dropping and renaming a table's files.
//
// Deleting or renaming a file that another process has open succeeds on
// Linux, and the files of a table are handled one after another; so every
// file of the table is opened and locked exclusively first (a share lock
// any open of a table conflicts with), and the locks are held while the
// files are deleted or renamed. A refusal means nothing was changed. A
// rename that fails half way moves back the files already moved.
#include "tables/dbf/table_files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_move.h"
#include "services/file.h"
#include "services/file_lookup.h"
#include "tarvokit/charset.h"
#include "services/service_state.h"
#include "tarvokit/runtime_error.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

namespace fs = std::filesystem;

bool is_dbf_extension(fs::path const& p) {
    std::string ext = p.extension().string();
    if (ext.size() != 4 || ext[0] != '.') return false;
    for (size_t i = 1; i < 4; ++i)
        if (ext[i] >= 'A' && ext[i] <= 'Z') ext[i] = static_cast<char>(ext[i] + 32);
    return ext == ".dbf";
}

// The table file found for `name` and the companions that exist beside it.
std::vector<fs::path> table_file_list(VmStack* stack, String const& name) {
    fs::path wanted(name.u8str());
    if (!wanted.has_extension()) wanted += ".dbf";
    fs::path found;
    if (!stack->services->find_file(wanted, found, false, false))
        throw RuntimeError(error_file_does_not_exist, name);
    if (!is_dbf_extension(found)) throw RuntimeError(error_invalid_argument);
    std::vector<fs::path> files{found};
    for (char const* ext : {".fpt", ".cdx"}) {
        fs::path companion = found;
        companion.replace_extension(ext);
        std::error_code error;
        fs::path existing;
        if (exists_ci(companion, false, false, error, existing)) files.push_back(existing);
    }
    return files;
}

// Every file opened with an exclusive share lock, held while the object
// lives; the first refusal passes on with the files opened so far closed.
std::vector<std::unique_ptr<File>> hold_exclusively(std::vector<fs::path> const& files) {
    std::vector<std::unique_ptr<File>> held;
    for (fs::path const& p : files)
        held.emplace_back(open_file(String::fromBytes(p.c_str(), p.native().size(), Charset::utf8), 0));
    return held;
}

}  // namespace

void drop_table(VmStack* stack, String const& name) {
    std::vector<fs::path> files = table_file_list(stack, name);
    std::vector<std::unique_ptr<File>> held = hold_exclusively(files);
    for (fs::path const& p : files) {
        if (std::remove(p.c_str()) != 0) {
            if (errno == EACCES || errno == EPERM || errno == EROFS) throw file_access_denied();
            throw file_error();
        }
    }
}

void rename_table(VmStack* stack, String const& from, String const& to) {
    std::vector<fs::path> files = table_file_list(stack, from);
    std::vector<std::unique_ptr<File>> held = hold_exclusively(files);
    fs::path target_base(to.u8str());
    std::vector<fs::path> targets;
    for (fs::path const& p : files) targets.push_back(fs::path(target_base).replace_extension(p.extension()));
    for (size_t i = 0; i < files.size(); ++i) {
        if (os_move_file(files[i].c_str(), targets[i].c_str()) == 0) continue;
        String failed(files[i].string().c_str());
        while (i-- > 0) os_move_file(targets[i].c_str(), files[i].c_str());
        throw RuntimeError(error_file_access_denied, failed);
    }
}

}  // namespace tarvokit
