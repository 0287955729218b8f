/*
 * Checks the DES block cipher and the byte functions built on it. The first test compares single
 * 64-bit blocks with known answers in both directions. The others run byte strings through
 * desEncrypt and desDecrypt, which split the data into blocks of eight, pad with zeros and take
 * the key as text. bytesOf links the two views by writing a block as bytes, highest first.
 */
#include "engine/files/des.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Ombrel::Des;

// Published known answers: the worked example of the standard's literature, the
// ECB example of FIPS 81 and single-bit cases of NBS Special Publication 500-20.
TEST(Des, KnownAnswers)
{
    struct Case {
        const char* name;
        std::uint64_t key;
        std::uint64_t plain;
        std::uint64_t cipher;
    };
    // The lowest bit of each key byte is a parity bit that the cipher ignores. The key
    // 0x0101010101010101 and the key 0 therefore give the same cipher text for the same block.
    const Case cases[] = {
        {"worked example", 0x133457799BBCDFF1, 0x0123456789ABCDEF, 0x85E813540F0AB405},
        {"cipher of zero", 0x0E329232EA6D0D73, 0x8787878787878787, 0x0000000000000000},
        {"FIPS 81 block 1", 0x0123456789ABCDEF, 0x4E6F772069732074, 0x3FA40E8A984D4815},
        {"FIPS 81 block 2", 0x0123456789ABCDEF, 0x68652074696D6520, 0x6A271787AB8883F9},
        {"FIPS 81 block 3", 0x0123456789ABCDEF, 0x666F7220616C6C20, 0x893D51EC4B563B53},
        {"variable plaintext, first bit", 0x0101010101010101, 0x8000000000000000, 0x95F8A5E5DD31D900},
        {"variable key, first bit", 0x8001010101010101, 0x0000000000000000, 0x95A8D72813DAA94D},
        {"parity bits play no part", 0x0000000000000000, 0x8000000000000000, 0x95F8A5E5DD31D900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Des des(c.key);
        EXPECT_EQ(des.encryptBlock(c.plain), c.cipher);
        // Decrypts the table's value rather than the result above, so an error made the same way
        // in both directions cannot cancel out.
        EXPECT_EQ(des.decryptBlock(c.cipher), c.plain);
    }
}

// The highest byte comes first: 0x3FA40E8A984D4815 gives 3F, A4 and so on up to 15.
std::vector<unsigned char> bytesOf(std::uint64_t block)
{
    std::vector<unsigned char> bytes(8);
    // The index is signed so that the loop can end below zero.
    for (int i = 7; i >= 0; --i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(block & 0xFF);
        block >>= 8;
    }
    return bytes;
}

TEST(Des, ElectronicCodeBookOverText)
{
    // FIPS 81's example: "Now is the time for all " under 0123456789ABCDEF, as a key text.
    const char key[] = "\x01\x23\x45\x67\x89\xAB\xCD\xEF";
    // Exactly 24 characters, three whole blocks, so nothing is padded and the decrypted bytes
    // equal the text.
    const std::string text = "Now is the time for all ";
    const std::vector<unsigned char> sealed = Ombrel::desEncrypt(key, text.data(), text.size());
    std::vector<unsigned char> expected = bytesOf(0x3FA40E8A984D4815);
    // Each block is enciphered on its own with the same key, so the expected bytes are the three
    // known blocks one after another.
    for (const std::uint64_t block : {0x6A271787AB8883F9ull, 0x893D51EC4B563B53ull}) {
        const std::vector<unsigned char> more = bytesOf(block);
        expected.insert(expected.end(), more.begin(), more.end());
    }
    EXPECT_EQ(sealed, expected);
    const std::vector<unsigned char> opened = Ombrel::desDecrypt(key, sealed.data(), sealed.size());
    EXPECT_EQ(std::string(opened.begin(), opened.end()), text);
}

// Decryption does not remove the padding: "abc" comes back as "abc" and five zero bytes. A caller
// that needs the exact length has to know it from elsewhere.
TEST(Des, PaddingAndKeyText)
{
    struct Case {
        const char* name;
        std::string data;
        std::size_t sealedSize;
    };
    const Case cases[] = {
        {"empty: one block of zeros", "", 8},
        {"a partial block", "abc", 8},
        {"a whole block", "abcdefgh", 8},
        {"one byte more", "abcdefghi", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> sealed = Ombrel::desEncrypt("key", c.data.data(), c.data.size());
        ASSERT_EQ(sealed.size(), c.sealedSize);
        std::vector<unsigned char> opened = Ombrel::desDecrypt("key", sealed.data(), sealed.size());
        std::string padded = c.data;
        padded.resize(c.sealedSize, '\0');
        EXPECT_EQ(std::string(opened.begin(), opened.end()), padded);
    }
    // The empty input's block is the cipher of zeros under the key "key" padded with zeros.
    const std::vector<unsigned char> zeros = Ombrel::desEncrypt("key", "", 0);
    EXPECT_EQ(zeros, bytesOf(Des(0x6B65790000000000).encryptBlock(0)));
    // Only the first eight characters of a key text count.
    EXPECT_EQ(Ombrel::desEncrypt("12345678", "x", 1), Ombrel::desEncrypt("123456789", "x", 1));
    // A short key is filled with zeros, so the eighth byte is 0x00 against 0x38 for "8". They
    // differ in more than the parity bit, hence the different results.
    EXPECT_NE(Ombrel::desEncrypt("1234567", "x", 1), Ombrel::desEncrypt("12345678", "x", 1));
    // Decryption takes whole blocks only.
    EXPECT_EQ(Ombrel::desDecrypt("key", zeros.data(), 7).size(), 0u);
}

} // namespace
