#include "addin/buffered_io.h"

#include <cstring>

#include "pc/dos.h"

namespace addin {

void Reader::start(const Context& ctx, uint16_t handle, int buffer, bool end_mark) {
  buffer_ = pc::mem::ptr(ctx.buffer(buffer));
  error_ = pc::mem::ptr(ctx.error_flag());
  *error_ = 0;
  handle_ = handle;
  position_ = kFileBufferSize;
  end_mark_ = end_mark;
  consumed = 0;
}

void Reader::refill() {
  pc::dos::Result r = pc::dos::read(handle_, buffer_, kFileBufferSize);
  uint16_t got = 0;
  if (r.ok()) {
    got = static_cast<uint16_t>(r.value > kFileBufferSize ? kFileBufferSize : r.value);
  } else {
    *error_ = kIoError;
  }
  // The end-of-data mark follows the last byte read; after a read error the
  // data ends at once.
  if (end_mark_ && got < kFileBufferSize) buffer_[got] = kEndOfData;
  position_ = 0;
}

uint8_t Reader::read_byte() {
  if (position_ >= kFileBufferSize) refill();
  ++consumed;
  return buffer_[position_++];
}

uint16_t Reader::read_word() {
  uint8_t low = read_byte();
  uint8_t high = read_byte();
  return static_cast<uint16_t>(low | (high << 8));
}

void Writer::start(const Context& ctx, uint16_t handle, int buffer) {
  buffer_ = pc::mem::ptr(ctx.buffer(buffer));
  error_ = pc::mem::ptr(ctx.error_flag());
  *error_ = 0;
  handle_ = handle;
  position_ = 0;
}

void Writer::write_byte(uint8_t b) {
  buffer_[position_++] = b;
  if (position_ == kFileBufferSize) {
    pc::dos::Result r = pc::dos::write(handle_, buffer_, kFileBufferSize);
    if (!r.ok() || r.value < kFileBufferSize) *error_ = kIoError;
    position_ = 0;
  }
}

void Writer::write_word(uint16_t w) {
  write_byte(static_cast<uint8_t>(w));
  write_byte(static_cast<uint8_t>(w >> 8));
}

void Writer::write_bytes(const uint8_t* bytes, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) write_byte(bytes[i]);
}

void Writer::flush() {
  if (position_ == 0) return;
  // A short count here is a full disk too: the file would end early, and a
  // save that reported success would replace the user's old file with it.
  pc::dos::Result r = pc::dos::write(handle_, buffer_, position_);
  if (!r.ok() || r.value != position_) *error_ = kIoError;
  position_ = 0;
}

bool error_result(const Context& ctx) {
  return pc::mem::get8(ctx.error_flag()) == 0;
}

uint16_t text_length(pc::FarPtr text) {
  return static_cast<uint16_t>(pc::mem::text_length(text) + 1);
}

uint16_t text_length(const uint8_t* text, uint16_t limit) {
  const void* nul = std::memchr(text, 0, limit);
  if (!nul) return limit;
  return static_cast<uint16_t>(static_cast<const uint8_t*>(nul) - text + 1);
}

}  // namespace addin
