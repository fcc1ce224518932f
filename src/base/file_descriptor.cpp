// The file descriptor owner; see file_descriptor.h.
#include "base/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"

namespace zenta {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // A self-move must leave the descriptor held; otherwise Reset would close it before it is
    // taken back.
    if (this != &other) {
        Reset();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void FileDescriptor::Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void SyncToDisk(const std::string& path) {
    // Read-only, so a folder opens too; the owner closes it whether this returns or throws.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file || fsync(file.get()) != 0) throw Error("Cannot write \"" + path + "\": " + std::strerror(errno));
}

}  // namespace zenta
