// Buffered streams over DOS handles.
#include <sanitizer/asan_interface.h>

#include <cstring>
#include <iterator>
#include <utility>

#include "platform/dos.h"

namespace nj::plat {

namespace {

// Buffers that closed streams gave back, for the next streams to take, so that a run that opens
// and closes many small files, or reads and writes a return file whole again and again, neither
// allocates nor frees a buffer for each: four of the usual size, two of the whole-file size. A
// kept buffer is poisoned for the address sanitizer: a use of it after its stream closed is still
// caught.
struct Kept {
    std::size_t size;
    int count;
    unsigned char* buffers[4];
};
Kept kept[] = {{Stream::kBufferSize, 0, {}}, {Stream::kWholeFileBuffer, 0, {}}};
constexpr int kKeptLimit[] = {4, 2};

// The pool of buffers of `size`, or -1 when that size is not kept.
int kept_slot(std::size_t size) {
    for (int i = 0; i < static_cast<int>(std::size(kept)); ++i) {
        if (kept[i].size == size) return i;
    }
    return -1;
}

unsigned char* take_buffer(std::size_t size) {
    const int slot = kept_slot(size);
    if (slot < 0 || kept[slot].count == 0) return new unsigned char[size];
    unsigned char* b = kept[slot].buffers[--kept[slot].count];
    ASAN_UNPOISON_MEMORY_REGION(b, size);
    return b;
}

void give_back(unsigned char* b, std::size_t size) {
    if (b == nullptr) return;
    const int slot = kept_slot(size);
    if (slot < 0 || kept[slot].count == kKeptLimit[slot]) {
        delete[] b;
        return;
    }
    ASAN_POISON_MEMORY_REGION(b, size);
    kept[slot].buffers[kept[slot].count++] = b;
}

// fopen-like mode text to DOS open flags; false for a malformed mode.
bool parse_mode(const char* mode, unsigned* flags, bool* rd, bool* wr) {
    if (mode == nullptr || mode[0] == '\0') return false;
    char base = mode[0];
    bool plus = false, excl = false;
    for (const char* p = mode + 1; *p != '\0'; ++p) {
        if (*p == '+')
            plus = true;
        else if (*p == 'x')
            excl = true;
        else if (*p != 'b' && *p != 't')
            return false;
    }
    switch (base) {
        case 'r':
            *flags = plus ? kOpenReadWrite : kOpenRead;
            break;
        case 'w':
            *flags = (plus ? kOpenReadWrite : kOpenWrite) | kOpenCreate | kOpenTruncate;
            break;
        case 'a':
            *flags = (plus ? kOpenReadWrite : kOpenWrite) | kOpenCreate | kOpenAppend;
            break;
        default:
            return false;
    }
    if (excl) {
        if (base != 'w') return false;
        *flags |= kOpenExclusive;
    }
    *rd = base == 'r' || plus;
    *wr = base != 'r' || plus;
    return true;
}
}  // namespace

Stream::~Stream() {
    close();
}

Stream::Stream(Stream&& other) noexcept {
    *this = std::move(other);
}

Stream& Stream::operator=(Stream&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        can_read_ = other.can_read_;
        can_write_ = other.can_write_;
        error_ = other.error_;
        eof_ = other.eof_;
        write_failed_ = other.write_failed_;
        mode_ = std::exchange(other.mode_, Mode::Idle);
        buf_ = std::exchange(other.buf_, nullptr);
        cap_ = other.cap_;
        pos_ = std::exchange(other.pos_, 0);
        len_ = std::exchange(other.len_, 0);
        other.reset();
    }
    return *this;
}

void Stream::reset() {
    handle_ = -1;
    can_read_ = can_write_ = false;
    error_ = eof_ = write_failed_ = false;
    mode_ = Mode::Idle;
    give_back(buf_, cap_);
    buf_ = nullptr;
    pos_ = len_ = 0;
}

bool Stream::open(const char* dos_path, const char* mode, std::size_t buffer) {
    close();
    unsigned flags = 0;
    bool rd = false, wr = false;
    if (!parse_mode(mode, &flags, &rd, &wr)) return false;
    int h = dos_open(dos_path, flags);
    if (h < 0) return false;
    return attach(h, mode, buffer);
}

bool Stream::attach(int handle, const char* mode, std::size_t buffer) {
    close();
    unsigned flags = 0;
    bool rd = false, wr = false;
    if (handle < 0 || !parse_mode(mode, &flags, &rd, &wr)) return false;
    handle_ = handle;
    can_read_ = rd;
    can_write_ = wr;
    cap_ = buffer > 0 ? buffer : kBufferSize;
    buf_ = take_buffer(cap_);
    return true;
}

bool Stream::fill_buffer() {
    int32_t n = dos_read(handle_, buf_, static_cast<uint32_t>(cap_));
    if (n < 0) {
        error_ = true;
        return false;
    }
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
    mode_ = Mode::Reading;
    if (n == 0) {
        eof_ = true;
        return false;
    }
    return true;
}

bool Stream::flush_writes() {
    if (mode_ != Mode::Writing) return true;
    // A short count means the disk is full: the rest is not tried again, and the stream has
    // failed, as with the DOS C libraries: docs/fidelity.md, "DOS drives and files".
    int32_t n = dos_write(handle_, buf_, static_cast<uint32_t>(len_));
    bool ok = n >= 0 && static_cast<std::size_t>(n) == len_;
    mode_ = Mode::Idle;
    pos_ = len_ = 0;
    if (!ok) {
        error_ = true;
        write_failed_ = true;
    }
    return ok;
}

// Leaves reading for writing: puts the host position back where the reader is.
static bool drop_read_ahead(int handle, std::size_t unread) {
    return unread == 0 || dos_lseek(handle, -static_cast<int32_t>(unread), 1) >= 0;
}

int Stream::get_byte() {
    if (!is_open() || !can_read_) {
        error_ = true;
        return -1;
    }
    if (mode_ == Mode::Writing && !flush_writes()) return -1;
    if (mode_ != Mode::Reading || pos_ >= len_) {
        if (!fill_buffer()) return -1;
    }
    return buf_[pos_++];
}

std::size_t Stream::read_more(void* buf, std::size_t n) {
    auto* out = static_cast<unsigned char*>(buf);
    std::size_t got = 0;
    while (got < n) {
        if (mode_ == Mode::Reading && pos_ < len_) {
            std::size_t k = std::min(n - got, len_ - pos_);
            std::memcpy(out + got, buf_ + pos_, k);
            pos_ += k;
            got += k;
            continue;
        }
        int c = getc();
        if (c < 0) break;
        out[got++] = static_cast<unsigned char>(c);
    }
    return got;
}

std::size_t Stream::write_more(const void* buf, std::size_t n) {
    if (!is_open() || !can_write_) {
        error_ = true;
        return 0;
    }
    if (mode_ == Mode::Reading) {
        if (!drop_read_ahead(handle_, len_ - pos_)) {
            error_ = true;
            return 0;
        }
        mode_ = Mode::Idle;
        pos_ = len_ = 0;
    }
    const auto* in = static_cast<const unsigned char*>(buf);
    std::size_t done = 0;
    while (done < n) {
        if (mode_ != Mode::Writing) {
            mode_ = Mode::Writing;
            len_ = 0;
        }
        std::size_t k = std::min(n - done, cap_ - len_);
        std::memcpy(buf_ + len_, in + done, k);
        len_ += k;
        done += k;
        if (len_ == cap_ && !flush_writes()) return done - k;
    }
    return done;
}

bool Stream::put_byte(int ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    return write(&c, 1) == 1;
}

bool Stream::puts(const char* text) {
    std::size_t n = std::strlen(text);
    return write(text, n) == n && !write_failed_;
}

bool Stream::flush() {
    if (!is_open()) return false;
    return flush_writes();
}

bool Stream::seek(int32_t offset, int whence) {
    if (!is_open()) return false;
    if (!flush_writes()) return false;
    if (mode_ == Mode::Reading) {
        if (whence == 1) offset -= static_cast<int32_t>(len_ - pos_);
        mode_ = Mode::Idle;
        pos_ = len_ = 0;
    }
    eof_ = false;
    if (dos_lseek(handle_, offset, whence) < 0) {
        error_ = true;
        return false;
    }
    return true;
}

int32_t Stream::tell() {
    if (!is_open()) return -1;
    int32_t p = dos_lseek(handle_, 0, 1);
    if (p < 0) return -1;
    if (mode_ == Mode::Reading) return p - static_cast<int32_t>(len_ - pos_);
    if (mode_ == Mode::Writing) return p + static_cast<int32_t>(len_);
    return p;
}

bool Stream::close() {
    if (!is_open()) {
        reset();
        return true;
    }
    bool ok = flush_writes();
    ok = !write_failed_ && ok;
    if (dos_close(handle_) < 0) ok = false;
    reset();
    return ok;
}

}  // namespace nj::plat
