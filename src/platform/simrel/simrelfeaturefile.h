#pragma once
// The feature file of one picture, "<album database>.feat/<item number>".
//
// Layout (little-endian):
//   0  4 bytes  magic "ORSF"
//   4  u16      version (1)
//   6  u16      part count (3)
//   8  3 x u16  values per part (128, 59, 102 in version 1)
//  14  u16      0
//  16  i64      size in bytes of the item's file when the feature was taken
//  24  i64      its modification time, whole seconds since 1970
//  32  float32  the values, part after part
//  end u32      CRC-32 (IEEE) of every byte before it
//
// A file is read only when every field checks: its exact length, the magic, the
// version and part sizes this program writes, finite values in 0..1 and the CRC.
// Anything else counts as no feature at all, so it is taken afresh.
#include "platform/simrel/simrelfeature.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace simrel {

constexpr uint16_t kFeatureFileVersion = 1;
constexpr int kFeatureFileHeader = 32;
constexpr int kFeatureFileSize = kFeatureFileHeader + kFeatureValues * 4 + 4;

// What the file says about the item's file it was taken from.
struct SourceStamp {
    int64_t size = -1;
    int64_t time = -1;
    bool operator==(const SourceStamp&) const = default;
};

enum class FeatureFileStatus {
    Ok,
    Missing, // no file or it cannot be read
    BadLength,
    BadMagic,
    BadVersion, // another version or other part sizes
    BadValue, // a value not finite or outside 0..1
    BadCrc,
    Stale, // a readable file whose stamp differs from the item's file
};

uint32_t Crc32(const unsigned char* data, size_t length);

QByteArray EncodeFeatureFile(const Feature& feature, const SourceStamp& stamp);
FeatureFileStatus ParseFeatureFile(const QByteArray& bytes, Feature* feature, SourceStamp* stamp);

// Written under a temporary name and renamed into place; false when it could
// not be written (nothing is left behind).
bool WriteFeatureFile(const QString& path, const Feature& feature, const SourceStamp& stamp);
// Reads and checks a file; reads no more than a valid file's length plus one.
FeatureFileStatus ReadFeatureFile(const QString& path, Feature* feature, SourceStamp* stamp);

// The stamp of a file on disk (size and whole seconds of its modification
// time); size -1 when it does not exist.
SourceStamp StampOf(const QString& path);

} // namespace simrel
