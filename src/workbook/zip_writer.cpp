/*
 * Writes a zip archive through minizip into a file that stays open here. Add stores a whole entry
 * that minizip deflates; BeginEntry, Append and EndEntry stream one that is deflated here and
 * passed on raw. Such an entry can start with a head whose content is known only at the end:
 * BeginEntry reserves it as a stored block of spaces, and EndEntry overwrites them in place. One
 * entry is open at a time, and Finish must come last to write the archive's directory and close
 * the file.
 */
#include "workbook/zip_writer.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "file/handle.hpp"

namespace workbook {

// The file minizip writes through (its file functions below), so that the head set aside can be
// written in place afterwards.
struct ZipWriter::Output {
  file::File file;
  int error = 0;  // the first errno of a failed call
};

namespace {

constexpr std::size_t kPackedBuffer = 256 * 1024;
constexpr std::size_t kStoredHeader = 5;  // a stored block's header byte, length and its complement
// A stored block has a 16-bit length, which bounds the head since it is a single block.
constexpr std::size_t kMaxStored = 0xFFFF;

using Output = ZipWriter::Output;

Output& Out(voidpf stream) { return *static_cast<Output*>(stream); }

long Failed(Output& out) {
  // Falls back to EIO when errno is 0, so that a failure always leaves error non-zero for
  // OutputError.
  if (out.error == 0) out.error = errno ? errno : EIO;
  return -1;
}

// The opaque pointer is the Output given to zipOpen2_64; returning it makes it the stream of the
// other functions.
voidpf OpenOutput(voidpf opaque, const void*, int) { return opaque; }

uLong ReadOutput(voidpf, voidpf stream, void*, uLong) {  // an archive being created is not read
  errno = EBADF;
  Failed(Out(stream));
  return 0;
}

uLong WriteOutput(voidpf, voidpf stream, const void* buf, uLong size) {
  auto& out = Out(stream);
  if (!out.file.write(std::string_view(static_cast<const char*>(buf), size))) {
    Failed(out);
    // A count other than size tells minizip that the write failed.
    return 0;
  }
  return size;
}

ZPOS64_T TellOutput(voidpf, voidpf stream) {
  const off_t at = ::lseek(Out(stream).file.fd(), 0, SEEK_CUR);
  if (at < 0) return static_cast<ZPOS64_T>(Failed(Out(stream)));
  return static_cast<ZPOS64_T>(at);
}

long SeekOutput(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  const int whence = origin == ZLIB_FILEFUNC_SEEK_SET   ? SEEK_SET
                     : origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR
                                                        : SEEK_END;
  if (::lseek(Out(stream).file.fd(), static_cast<off_t>(offset), whence) < 0) return Failed(Out(stream));
  return 0;
}

int CloseOutput(voidpf, voidpf) { return 0; }  // the descriptor is closed by its owner
int OutputError(voidpf, voidpf stream) { return Out(stream).error; }

e::Error Refused(const char* what, int code) {
  return e::Error{std::string("workbook: ") + what + " (zip " + std::to_string(code) + ")"};
}

// A stored block, not the last one of the stream, of n bytes: its header.
std::string StoredBlockHeader(std::size_t n) {
  // The length, then its complement, low byte first. For n = 700 (0x02BC) the bytes are 00 BC 02
  // 43 FD. The leading zero byte means "stored, not last" only because the block starts on a byte
  // boundary, at the start of the stream.
  const auto len = static_cast<std::uint16_t>(n);
  const auto inv = static_cast<std::uint16_t>(~len);
  return {'\0', static_cast<char>(len & 0xFF), static_cast<char>(len >> 8), static_cast<char>(inv & 0xFF),
          static_cast<char>(inv >> 8)};
}

}  // namespace

// Held by pointer because zlib's state points back at the z_stream, which must keep its address
// when the writer moves. ready keeps deflateEnd away from a stream that was never set up.
struct ZipWriter::Deflater {
  z_stream z{};
  bool ready = false;
  ~Deflater() {
    if (ready) deflateEnd(&z);
  }
};

// For an archive that Finish has not closed; the result is dropped here.
void ZipWriter::Closer::operator()(void* zip) const { zipClose(zip, nullptr); }

e::Result<ZipWriter> ZipWriter::Create(const std::filesystem::path& path, int level) {
  auto out = std::make_unique<Output>();
  out->file = file::File(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out->file.is_open()) return e::Error{"workbook: cannot be created"};
  auto deflater = std::make_unique<Deflater>();
  // Negative window bits give raw deflate data without the zlib header, as zip entries hold it.
  if (deflateInit2(&deflater->z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return e::Error{"workbook: deflate cannot start"};
  deflater->ready = true;
  // The Output's address goes to minizip and stays the same when the unique_ptr moves into the
  // writer. OpenOutput ignores the path, so the file is not opened twice.
  zlib_filefunc64_def functions{OpenOutput, ReadOutput,  WriteOutput, TellOutput,
                                SeekOutput, CloseOutput, OutputError, out.get()};
  zipFile zip = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
  if (!zip) return e::Error{"workbook: cannot be created"};
  return ZipWriter(std::move(out), std::move(deflater), zip, level);
}

ZipWriter::ZipWriter(std::unique_ptr<Output> out, std::unique_ptr<Deflater> deflater, void* zip, int level)
    : out_(std::move(out)), deflater_(std::move(deflater)), zip_(zip), level_(level), packed_(kPackedBuffer, '\0') {}

ZipWriter::ZipWriter(ZipWriter&& other) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&& other) noexcept = default;
ZipWriter::~ZipWriter() = default;

// raw: the entry's deflated bytes are ours (Deflate), not minizip's.
e::Status ZipWriter::Open(const std::string& name, bool raw) {
  if (open_entry_) return e::Error{"workbook: an entry is still open"};
  zip_fileinfo info{};
  // A fixed date keeps the archive independent of the clock.
  info.tmz_date.tm_mday = 1;  // 1980-01-01, the zip epoch
  info.tmz_date.tm_year = 1980;
  const int code =
      zipOpenNewFileInZip4_64(zip_.get(), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, level_,
                              raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, raw ? 1 : 0);
  if (code != ZIP_OK) return Refused("entry cannot be added", code);
  open_entry_ = true;
  return std::nullopt;
}

e::Status ZipWriter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // minizip takes the length as unsigned, so longer data goes in pieces.
    const auto take = std::min<std::size_t>(bytes.size(), std::numeric_limits<unsigned>::max());
    if (const int code = zipWriteInFileInZip(zip_.get(), bytes.data(), static_cast<unsigned>(take)); code != ZIP_OK)
      return Refused("cannot be written", code);
    bytes.remove_prefix(take);
  }
  return std::nullopt;
}

e::Status ZipWriter::Add(const std::string& name, std::string_view data) {
  if (auto err = Open(name, false)) return err;
  // On failure the entry stays marked open, so a later Open or Finish refuses.
  if (auto err = Write(data)) return err;
  open_entry_ = false;
  if (const int code = zipCloseFileInZip(zip_.get()); code != ZIP_OK) return Refused("cannot be written", code);
  return std::nullopt;
}

e::Status ZipWriter::BeginEntry(const std::string& name, std::size_t head_size) {
  if (head_size > kMaxStored) return e::Error{"workbook: head too long"};
  // One deflate stream serves the entries in turn and starts afresh for each.
  if (deflateReset(&deflater_->z) != Z_OK) return e::Error{"workbook: deflate failed"};
  if (auto err = Open(name, true)) return err;
  entry_ = Entry{};
  if (head_size == 0) return std::nullopt;
  // The entry's bytes start right after its local header, which minizip has written.
  const off_t at = ::lseek(out_->file.fd(), 0, SEEK_CUR);
  if (at < 0) return e::Error{"workbook: cannot be written"};
  // The head's own bytes come after the block header: with the entry's data at offset 1000, the
  // header takes 1000 to 1004 and head_at is 1005.
  entry_.head_at = static_cast<std::uint64_t>(at) + kStoredHeader;
  entry_.head = head_size;
  if (auto err = Write(StoredBlockHeader(head_size))) return err;
  // Placeholder bytes. A stored block is not compressed, so others of the same length can replace
  // them later, and the deflated data after it never refers back to them because the deflater has
  // not seen them.
  return Write(std::string(head_size, ' '));
}

// Deflates data into the open entry, handing the output to minizip as it fills the buffer.
e::Status ZipWriter::Deflate(std::string_view data, int flush) {
  auto& z = deflater_->z;
  if (!data.empty())  // a null buffer would start the sum over
    entry_.crc =
        static_cast<std::uint32_t>(crc32_z(entry_.crc, reinterpret_cast<const Bytef*>(data.data()), data.size()));
  entry_.size += data.size();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  // zlib advances next_in itself, so the loop only refills avail_in, in pieces that fit uInt.
  z.avail_in = 0;
  std::size_t left = data.size();
  for (;;) {
    if (z.avail_in == 0 && left > 0) {
      const auto take = static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
      z.avail_in = take;
      left -= take;
    }
    z.next_out = reinterpret_cast<Bytef*>(packed_.data());
    z.avail_out = static_cast<uInt>(packed_.size());
    // The flush mode applies only with the last piece of input; Z_FINISH any earlier would end the
    // stream too soon.
    const int step = deflate(&z, left > 0 ? Z_NO_FLUSH : flush);
    // Z_BUF_ERROR is not a failure: it only says that no progress was possible, as when the
    // previous step had just filled the buffer exactly.
    if (step == Z_STREAM_ERROR) return e::Error{"workbook: deflate failed"};
    const std::size_t out = packed_.size() - z.avail_out;
    if (out > 0)
      if (auto err = Write(std::string_view(packed_.data(), out))) return err;
    // Finishing goes on until the stream's end. Otherwise the input must be used up and the buffer
    // not full, since a full one may mean that more output is waiting.
    if (flush == Z_FINISH ? step == Z_STREAM_END : (z.avail_in == 0 && left == 0 && z.avail_out > 0))
      return std::nullopt;
  }
}

e::Status ZipWriter::Append(std::string_view data) {
  if (!open_entry_) return e::Error{"workbook: no entry is open"};
  if (data.empty()) return std::nullopt;
  return Deflate(data, Z_NO_FLUSH);
}

e::Status ZipWriter::EndEntry(std::string_view head) {
  if (!open_entry_) return e::Error{"workbook: no entry is open"};
  // The block header already in the file states the length, so the head must match it exactly.
  if (head.size() != entry_.head) return e::Error{"workbook: head of another size"};
  if (auto err = Deflate({}, Z_FINISH)) return err;
  open_entry_ = false;
  const auto head_crc = crc32_z(0, reinterpret_cast<const Bytef*>(head.data()), head.size());
  // The checksum must cover head and body in that order, but the body was summed first, without
  // the head. crc32_combine joins the two sums using the body's length.
  const auto crc = crc32_combine(head_crc, entry_.crc, static_cast<z_off_t>(entry_.size));
  if (const int code = zipCloseFileInZipRaw64(zip_.get(), head.size() + entry_.size, crc); code != ZIP_OK)
    return Refused("cannot be written", code);
  // minizip has written out all of the entry by now, and writes on only past it.
  if (head.empty()) return std::nullopt;
  // pwrite leaves the file position alone, so the next entry still goes to the end. A short write
  // counts as a failure.
  if (::pwrite(out_->file.fd(), head.data(), head.size(), static_cast<off_t>(entry_.head_at)) !=
      static_cast<ssize_t>(head.size()))
    return e::Error{"workbook: cannot be written"};
  return std::nullopt;
}

e::Status ZipWriter::Finish() {
  if (open_entry_) return e::Error{"workbook: an entry is still open"};
  // release() keeps Closer from closing the archive a second time. zipClose writes the directory
  // through the file, so it has to run before the file is closed.
  const int code = zipClose(zip_.release(), nullptr);
  if (code != ZIP_OK) return Refused("cannot be written", code);
  if (!out_->file.close()) return e::Error{"workbook: cannot be written"};
  return std::nullopt;
}

}  // namespace workbook
