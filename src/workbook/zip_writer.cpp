#include "workbook/zip_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <limits>

namespace workbook {
namespace {

constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::size_t kPackedBuffer = 256 * 1024;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, the zip epoch
constexpr std::uint16_t kZip64Tag = 0x0001;
constexpr std::size_t kStoredHeader = 5;  // a stored block's header byte, length and its complement
constexpr std::size_t kMaxStored = 0xFFFF;

void Le16(std::string& out, std::uint64_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Le32(std::string& out, std::uint64_t v) {
  Le16(out, v & 0xFFFF);
  Le16(out, (v >> 16) & 0xFFFF);
}
void Le64(std::string& out, std::uint64_t v) {
  Le32(out, v & kMax32);
  Le32(out, v >> 32);
}
std::uint32_t Clip32(std::uint64_t v) { return v >= kMax32 ? kMax32 : static_cast<std::uint32_t>(v); }

// The local header, with room for 64-bit sizes in its extra field whatever the sizes.
std::string LocalHeader(const std::string& name, std::uint32_t crc, std::uint64_t packed, std::uint64_t size) {
  std::string h;
  Le32(h, 0x04034b50);
  Le16(h, 45);
  Le16(h, 0);  // flags
  Le16(h, kDeflated);
  Le16(h, 0);  // time
  Le16(h, kDosDate);
  Le32(h, crc);
  Le32(h, Clip32(packed));
  Le32(h, Clip32(size));
  Le16(h, name.size());
  Le16(h, 20);
  h += name;
  Le16(h, kZip64Tag);
  Le16(h, 16);
  Le64(h, size);
  Le64(h, packed);
  return h;
}

}  // namespace

struct ZipWriter::Deflater {
  z_stream z{};
  bool ready = false;
  ~Deflater() {
    if (ready) deflateEnd(&z);
  }
};

e::Result<ZipWriter> ZipWriter::Create(const std::filesystem::path& path, int level) {
  file::File out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out.is_open()) return e::Error{"workbook: cannot be created"};
  auto deflater = std::make_unique<Deflater>();
  if (deflateInit2(&deflater->z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return e::Error{"workbook: deflate cannot start"};
  deflater->ready = true;
  return ZipWriter(std::move(out), std::move(deflater));
}

ZipWriter::ZipWriter(file::File out, std::unique_ptr<Deflater> deflater)
    : out_(std::move(out)), deflater_(std::move(deflater)), packed_(kPackedBuffer, '\0') {}

ZipWriter::ZipWriter(ZipWriter&& other) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&& other) noexcept = default;
ZipWriter::~ZipWriter() = default;

e::Status ZipWriter::Put(std::string_view bytes) {
  if (!out_.write(bytes)) return e::Error{"workbook: cannot be written"};
  written_ += bytes.size();
  return std::nullopt;
}

// Deflates data into the open entry, writing the output as it fills the buffer.
e::Status ZipWriter::Deflate(std::string_view data, int flush) {
  auto& z = deflater_->z;
  auto& entry = entries_.back();
  if (!data.empty())  // a null buffer would start the sum over
    entry.crc =
        static_cast<std::uint32_t>(crc32_z(entry.crc, reinterpret_cast<const Bytef*>(data.data()), data.size()));
  entry.size += data.size();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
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
    const int step = deflate(&z, left > 0 ? Z_NO_FLUSH : flush);
    if (step == Z_STREAM_ERROR) return e::Error{"workbook: deflate failed"};
    const std::size_t out = packed_.size() - z.avail_out;
    entry.packed += out;
    if (out > 0)
      if (auto err = Put(std::string_view(packed_.data(), out))) return err;
    if (flush == Z_FINISH ? step == Z_STREAM_END : (z.avail_in == 0 && left == 0 && z.avail_out > 0))
      return std::nullopt;
  }
}

e::Status ZipWriter::BeginEntry(const std::string& name, std::size_t head_size) {
  if (open_entry_) return e::Error{"workbook: an entry is still open"};
  if (head_size > kMaxStored) return e::Error{"workbook: head too long"};
  if (deflateReset(&deflater_->z) != Z_OK) return e::Error{"workbook: deflate failed"};
  entries_.push_back(Entry{name, written_, 0, 0, 0, head_size});
  open_entry_ = true;
  if (auto err = Put(LocalHeader(name, 0, 0, 0))) return err;
  if (head_size == 0) return std::nullopt;
  // A stored block, not the last, in front of the deflated rest: its bytes can be set later.
  std::string block(1, '\0');
  Le16(block, head_size);
  Le16(block, ~head_size & 0xFFFF);
  block.append(head_size, ' ');
  return Put(block);
}

e::Status ZipWriter::Append(std::string_view data) {
  if (!open_entry_) return e::Error{"workbook: no entry is open"};
  if (data.empty()) return std::nullopt;
  return Deflate(data, Z_NO_FLUSH);
}

e::Status ZipWriter::PutAt(std::string_view bytes, std::uint64_t at) {
  if (::pwrite(out_.fd(), bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size()))
    return e::Error{"workbook: cannot be written"};
  return std::nullopt;
}

e::Status ZipWriter::EndEntry(std::string_view head) {
  if (!open_entry_) return e::Error{"workbook: no entry is open"};
  auto& entry = entries_.back();
  if (head.size() != entry.head) return e::Error{"workbook: head of another size"};
  if (auto err = Deflate({}, Z_FINISH)) return err;
  open_entry_ = false;
  const std::string header = LocalHeader(entry.name, 0, 0, 0);
  if (entry.head > 0) {
    if (auto err = PutAt(head, entry.offset + header.size() + kStoredHeader)) return err;
    const auto head_crc = crc32_z(0, reinterpret_cast<const Bytef*>(head.data()), head.size());
    entry.crc = static_cast<std::uint32_t>(crc32_combine(head_crc, entry.crc, static_cast<z_off_t>(entry.size)));
    entry.size += head.size();
    entry.packed += kStoredHeader + head.size();
  }
  return PutAt(LocalHeader(entry.name, entry.crc, entry.packed, entry.size), entry.offset);
}

e::Status ZipWriter::Add(const std::string& name, std::string_view data) {
  if (auto err = BeginEntry(name)) return err;
  if (auto err = Append(data)) return err;
  return EndEntry();
}

e::Status ZipWriter::Finish() {
  if (open_entry_) return e::Error{"workbook: an entry is still open"};
  const std::uint64_t directory = written_;
  std::string cd;
  for (const auto& e : entries_) {
    const bool large = e.size >= kMax32 || e.packed >= kMax32;
    const bool far = e.offset >= kMax32;
    const bool wide = large || far;
    Le32(cd, 0x02014b50);
    Le16(cd, 45);  // made by
    Le16(cd, wide ? 45 : 20);
    Le16(cd, 0);
    Le16(cd, kDeflated);
    Le16(cd, 0);
    Le16(cd, kDosDate);
    Le32(cd, e.crc);
    Le32(cd, large ? kMax32 : e.packed);
    Le32(cd, large ? kMax32 : e.size);
    Le16(cd, e.name.size());
    Le16(cd, wide ? 4 + (large ? 16 : 0) + (far ? 8 : 0) : 0);
    Le16(cd, 0);  // comment
    Le16(cd, 0);  // disk
    Le16(cd, 0);  // internal attributes
    Le32(cd, 0);  // external attributes
    Le32(cd, Clip32(e.offset));
    cd += e.name;
    if (wide) {
      Le16(cd, kZip64Tag);
      Le16(cd, (large ? 16 : 0) + (far ? 8 : 0));
      if (large) {
        Le64(cd, e.size);
        Le64(cd, e.packed);
      }
      if (far) Le64(cd, e.offset);
    }
  }
  const std::uint64_t count = entries_.size();
  const std::uint64_t end64 = directory + cd.size();
  if (directory >= kMax32 || cd.size() >= kMax32 || count >= 0xFFFF) {
    Le32(cd, 0x06064b50);
    Le64(cd, 44);
    Le16(cd, 45);
    Le16(cd, 45);
    Le32(cd, 0);
    Le32(cd, 0);
    Le64(cd, count);
    Le64(cd, count);
    Le64(cd, end64 - directory);
    Le64(cd, directory);
    Le32(cd, 0x07064b50);  // the locator of that record
    Le32(cd, 0);
    Le64(cd, end64);
    Le32(cd, 1);
  }
  Le32(cd, 0x06054b50);
  Le16(cd, 0);
  Le16(cd, 0);
  Le16(cd, count >= 0xFFFF ? 0xFFFF : count);
  Le16(cd, count >= 0xFFFF ? 0xFFFF : count);
  Le32(cd, Clip32(end64 - directory));
  Le32(cd, Clip32(directory));
  Le16(cd, 0);
  if (auto err = Put(cd)) return err;
  if (!out_.close()) return e::Error{"workbook: cannot be written"};
  return std::nullopt;
}

}  // namespace workbook
