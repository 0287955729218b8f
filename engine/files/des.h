#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ombrel {

// DES (FIPS 46) with one 64-bit key; the key's parity bits play no part. Blocks are
// 64-bit numbers whose most significant bit is DES's bit 1 (the first byte's top bit).
class Des {
public:
    explicit Des(std::uint64_t key);
    std::uint64_t encryptBlock(std::uint64_t block) const;
    std::uint64_t decryptBlock(std::uint64_t block) const;

private:
    std::uint64_t crypt(std::uint64_t block, bool decrypt) const;
    std::uint64_t subkeys_[16] = {};
};

// ECB with the key of a key text: its first 8 characters, padded with zero bytes.
// Encryption pads a last partial block with zero bytes; empty data give one block
// of zeros. Decryption takes the whole 8-byte blocks only.
std::vector<unsigned char> desEncrypt(const char* keyText, const void* data, std::size_t n);
std::vector<unsigned char> desDecrypt(const char* keyText, const void* data, std::size_t n);

} // namespace Ombrel
