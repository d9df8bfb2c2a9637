#pragma once
// Password-protected picture files. An encrypted picture keeps its name and
// extension; its content is a 51-byte header followed by the enciphered bytes of
// the plain file, exactly as many as the plain file has:
//
//   offset  size  field
//        0    19  tag "TVC_oQF_encryption " (ASCII, last character a blank)
//       19     8  per-file value: random, the salt of the key derivation
//       27    24  password check block
//       51  rest  the plain bytes, enciphered in blocks of 240000 bytes
//
// The key, the stream nonce and the check block all come from one Argon2id
// derivation of the password with the per-file value as salt, so the stored check
// block tells nothing about the key stream and every file has its own key. The
// bytes are enciphered with XChaCha20, its counter running on across the blocks.
//
// None of these functions shows a message; callers turn the codes into their own.
#include <QByteArrayView>
#include <QString>

class IProgress;

// The tag of the files that this program writes and reads.
inline constexpr char kEncryptTag[] = "TVC_oQF_encryption ";
// The tag of an older edition's files: recognised, never tested or decrypted.
inline constexpr char kEncryptTagOld[] = "TVC_kV5_encryption ";
inline constexpr int kEncryptTagSize = 19;
inline constexpr int kEncryptHeaderSize = 51;
inline constexpr int kEncryptBlockSize = 240000;

// The key derivation's cost is EncryptKdfCost() (platform/crypto/kdfcost.h).
// Testing a password and decrypting derive once each.

// Writes the encrypted form of source (decrypt false) or its decrypted form
// (decrypt true) into destination, which must not exist. The result is written
// under a temporary name beside the destination and renamed into place when
// complete; it gets the source's permission bits and modification time. The source
// is never changed, and an unfinished destination never appears.
//
// progress (may be null) is the caller's bar dialog. It is used only when the
// source is larger than one block or forceProgress is set: its range becomes
// 0 .. size / 240000 + 1, its caption names the work, its position follows the
// blocks written, and a cancel in it ends the work with 10.
//
// Results: 0 done; 1 the destination exists (nothing opened); 2 the source is
// missing or not a regular file; 3 the source cannot be opened for reading; 4 the
// destination cannot be created; 5 no memory for the buffer or the key derivation;
// 6 decrypting a file without the tag or with an incomplete header; 7 a block
// could not be written; 8 the bytes read differ from the source's size;
// 9 decrypting with a wrong password; 10 cancelled.
int EncryptImageFile(const QString& source, const QString& destination, const QString& password, bool decrypt,
    bool forceProgress, IProgress* progress = nullptr);

// 1 the file begins with the tag, 4 with the older edition's tag, 0 any other file
// (also one shorter than the tag), 2 no such file, 3 it cannot be read.
int GetEncryptState(const QString& path);
// The same of a file's first bytes already read: 1, 4 or 0.
int EncryptStateOfHead(QByteArrayView head);

// Tests a password against the header without decrypting anything: 0 correct,
// 1 wrong, 2 not a file of this program (also an older edition's file or an
// incomplete header), 3 no such file, 4 it cannot be read (or the key derivation
// found no memory).
int CheckEncryptPassword(const QString& path, const QString& password);
