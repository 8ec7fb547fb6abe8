// SHA-256 (FIPS 180-4) of bytes and of files, for the manifest of a batch
// conversion: the digest an archivist checks with sha256sum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolva::archive {

class Sha256 {
 public:
  Sha256();
  void update(const void* data, size_t n);
  // The digest in lower-case hex, 64 characters; the object is spent.
  std::string hex_digest();

 private:
  void block(const uint8_t* p);
  uint32_t h_[8];
  uint8_t buffer_[64];
  size_t buffered_ = 0;
  uint64_t length_ = 0;  // bytes given
};

// The digest of the file at `path` in hex, and its size; false with the
// system's message when it cannot be read through.
bool sha256_file(const std::string& path, std::string* hex, unsigned long long* size,
                 std::string* error);

}  // namespace tolva::archive
