/*
 * Checks the parsing and verification of minisign keys and signatures with files made by two test
 * key pairs. The typical test signs the package, turns the texts into values with
 * parse_public_key() and parse_signature(), and passes both to verify_signature() with the package
 * bytes; the refusal tests alter one part of that chain. Several tests run both signature formats,
 * legacy and prehashed, since the verdict must not depend on the format.
 */
#include "shell/plugins/updater/minisign.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace quorvel::shell::plugins::updater {
namespace {

using testing::MinisignKeyPair;
using testing::TempDir;

// The signature line with its algorithm's second byte replaced.
std::string with_algorithm(const std::string& line, char second) {
  // The algorithm is stored in the first two bytes under the base64, so the line is decoded,
  // changed and encoded again.
  std::string raw = testing::unbase64(line);
  raw[1] = second;
  return testing::base64(raw);
}

// The order of the members matters: dir_ comes before the key pairs because their constructors use
// its path. package_bytes_ is initialised before the constructor body writes it out, so the file
// that gets signed and the string that gets verified hold the same bytes.
class MinisignTest : public ::testing::Test {
 protected:
  MinisignTest() : signer_(dir_.path() / "a"), other_(dir_.path() / "b") {
    package_ = dir_.path() / "package.bin";
    testing::write_file(package_, package_bytes_);
  }

  MinisignPublicKey key_of(const MinisignKeyPair& pair) {
    auto key = parse_public_key(pair.public_key_file());
    EXPECT_TRUE(key.ok()) << key.error();
    return *key;
  }

  MinisignSignature signature_of(const std::string& text) {
    auto sig = parse_signature(text);
    EXPECT_TRUE(sig.ok()) << sig.error();
    return *sig;
  }

  TempDir dir_;
  MinisignKeyPair signer_;
  MinisignKeyPair other_;
  std::filesystem::path package_;
  // The literal is split after \x7f because the E that follows would be read as another hex digit.
  std::string package_bytes_ = std::string(
                                   "\x7f"
                                   "ELF quorvel 0.7.0 build\n",
                                   24) +
                               std::string(3000, 'x');
};

TEST_F(MinisignTest, VerifiesLegacyAndPrehashedSignatures) {
  for (bool legacy : {true, false}) {
    auto sig = signature_of(signer_.sign(package_, legacy));
    EXPECT_EQ(sig.algorithm, legacy ? SignatureAlgorithm::kLegacy : SignatureAlgorithm::kPrehashed);
    EXPECT_EQ(sig.trusted_comment, "quorvel test release");
    auto verdict = verify_signature(key_of(signer_), sig, package_bytes_);
    EXPECT_TRUE(verdict.ok()) << (legacy ? "legacy: " : "prehashed: ") << verdict.error();
  }
}

TEST_F(MinisignTest, ConfiguredKeyIsBase64OfTheKeyFile) {
  auto from_setting = decode_public_key_setting(signer_.public_key_setting());
  ASSERT_TRUE(from_setting.ok()) << from_setting.error();
  EXPECT_EQ(from_setting->key, key_of(signer_).key);
  // 152 base64 characters stand for 112 to 114 bytes, the whole key file with its comment line and
  // not just the key.
  EXPECT_EQ(signer_.public_key_setting().size(), 152u);
  // The id reads as minisign prints it at the end of the key file's comment.
  std::string file = signer_.public_key_file();
  std::string comment = file.substr(0, file.find('\n'));
  EXPECT_TRUE(comment.ends_with(" " + format_key_id(from_setting->key_id))) << comment;
}

TEST(KeyIdText, LittleEndianHexWithoutLeadingZeros) {
  struct Case {
    KeyId id;
    std::string text;
  };
  // The last byte is the most significant one. In the second case it is 0x01, so the text begins
  // with 1 and not 01; a value of zero still gives one digit.
  for (const Case& c : {
           Case{{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}, "FEDCBA9876543210"},
           Case{{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}, "123456789ABCDEF"},
           Case{{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "1"},
           Case{{0, 0, 0, 0, 0, 0, 0, 0}, "0"},
       })
    EXPECT_EQ(format_key_id(c.id), c.text);
}

TEST_F(MinisignTest, RefusesTamperedPackage) {
  for (bool legacy : {true, false}) {
    auto sig = signature_of(signer_.sign(package_, legacy));
    std::string tampered = package_bytes_;
    // Byte 100 lies in the long run of x; flipping its lowest bit turns x (0x78) into y (0x79).
    tampered[100] ^= 0x01;
    auto verdict = verify_signature(key_of(signer_), sig, tampered);
    ASSERT_FALSE(verdict.ok());
    EXPECT_EQ(verdict.error(), "signature does not match the package");
    EXPECT_FALSE(verify_signature(key_of(signer_), sig, package_bytes_ + "extra").ok());
  }
}

TEST_F(MinisignTest, RefusesSignatureOfAnotherKey) {
  auto sig = signature_of(signer_.sign(package_, false));
  auto verdict = verify_signature(key_of(other_), sig, package_bytes_);
  ASSERT_FALSE(verdict.ok());
  EXPECT_NE(verdict.error().find("signature was made with key " + format_key_id(sig.key_id)),
            std::string::npos);
}

TEST_F(MinisignTest, RefusesWrongKeyCarryingTheSignersId) {
  // Another key's bytes under the signer's id get past the id check but not the signature.
  auto impostor = key_of(other_);
  impostor.key_id = key_of(signer_).key_id;
  for (bool legacy : {true, false}) {
    auto verdict =
        verify_signature(impostor, signature_of(signer_.sign(package_, legacy)), package_bytes_);
    ASSERT_FALSE(verdict.ok());
    EXPECT_EQ(verdict.error(), "signature does not match the package");
  }
}

TEST_F(MinisignTest, RefusesAlteredTrustedComment) {
  auto text = signer_.sign(package_, false, "timestamp:1 file:package.bin");
  auto pos = text.find("timestamp:1");
  ASSERT_NE(pos, std::string::npos);
  // The replacement has the same length, 11 characters, and the file still parses. The package and
  // its own signature are untouched, and the error text must tell this case from a package
  // mismatch.
  text.replace(pos, 11, "timestamp:2");
  auto verdict = verify_signature(key_of(signer_), signature_of(text), package_bytes_);
  ASSERT_FALSE(verdict.ok());
  EXPECT_EQ(verdict.error(), "trusted comment signature does not match");
}

TEST_F(MinisignTest, AcceptsWindowsLineEndings) {
  auto text = signer_.sign(package_, true);
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(verify_signature(key_of(signer_), signature_of(crlf), package_bytes_).ok());
}

TEST_F(MinisignTest, RejectsMalformedSignatureFiles) {
  const std::string good = signer_.sign(package_, false);
  auto lines = [&] {
    std::vector<std::string> out;
    std::string line;
    for (char c : good) {
      if (c == '\n') {
        out.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return out;
  }();
  ASSERT_EQ(lines.size(), 4u);
  auto join = [](const std::vector<std::string>& l) {
    std::string s;
    for (auto& x : l) s += x + "\n";
    return s;
  };
  auto with_line = [&](size_t i, std::string value) {
    auto copy = lines;
    copy[i] = std::move(value);
    return join(copy);
  };
  const std::vector<std::string> cases = {
      "",
      join({lines[0], lines[1], lines[2]}),
      with_line(0, "comment: no prefix"),
      with_line(1, "not base64 !!"),
      with_line(1, lines[1].substr(0, 40)),
      with_line(1, with_algorithm(lines[1], 'x')),  // algorithm "Ex"
      with_line(2, "untrusted comment: swapped"),
      with_line(3, lines[3].substr(0, 20)),
  };
  for (const auto& text : cases) {
    EXPECT_FALSE(parse_signature(text).ok()) << text;
  }
  // The field holds the whole signature file in base64, one layer above parse_signature().
  EXPECT_FALSE(decode_signature_field("***").ok());
  EXPECT_TRUE(decode_signature_field(testing::base64(good)).ok());
}

TEST_F(MinisignTest, RejectsMalformedPublicKeys) {
  // AAAA is valid base64 but decodes to just three bytes. The last case joins a valid key line to
  // a wrong comment line, so the comment alone has to cause the refusal.
  const std::vector<std::string> cases = {
      "",
      "untrusted comment: minisign public key\n",
      "untrusted comment: minisign public key\nAAAA\n",
      "no comment\n" + signer_.public_key_file().substr(signer_.public_key_file().find('\n') + 1),
  };
  for (const auto& text : cases) EXPECT_FALSE(parse_public_key(text).ok()) << text;
  EXPECT_FALSE(decode_public_key_setting("not base64 at all!").ok());
  // This text passes the base64 layer, and the key file inside it is what must be refused.
  EXPECT_FALSE(decode_public_key_setting(testing::base64("garbage")).ok());
}

}  // namespace
}  // namespace quorvel::shell::plugins::updater
