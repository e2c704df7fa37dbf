/*
 * Builds a pipe name from 16 random bytes written as 32 lowercase hex digits, high nibble first,
 * then a dash and the direction. A failure of the random source is passed on unchanged.
 */
#include "platform/win32/worker_pipe_name.hpp"

#include <array>
#include <cstddef>

#include "platform/random.hpp"

namespace vessamar::platform::win32 {

Result<std::wstring, IoError> worker_pipe_name(std::wstring_view direction) {
  std::array<std::byte, 16> bits{};
  auto filled = fill_random(bits);
  if (!filled) return err(std::move(filled).error());
  constexpr std::wstring_view digits = L"0123456789abcdef";
  std::wstring name = L"\\\\.\\pipe\\vessamar-worker-";
  for (const std::byte b : bits) {
    name += digits[static_cast<std::size_t>(b) >> 4];
    name += digits[static_cast<std::size_t>(b) & 0xf];
  }
  name += L'-';
  name += direction;
  return name;
}

}  // namespace vessamar::platform::win32
