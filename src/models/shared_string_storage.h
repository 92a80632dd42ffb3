#pragma once
// QStrings whose characters sit inside another string's storage and share its reference
// count, so that many texts live in one block (or a text is kept without its QString) and
// the storage is freed with the last string or share of it. A change to such a string
// makes a copy of its own, as with any shared QString.
#include <QString>

namespace formloom {

// A string of the `length` characters at `characters`, which lie inside `storage`; it holds
// one more reference to `storage`.
inline QString stringSharingStorage(QArrayData* storage, char16_t* characters, qsizetype length)
{
    storage->ref();
    return QString(QString::DataPointer(static_cast<QTypedArrayData<char16_t>*>(storage), characters, length));
}

// Gives back one reference to `storage` that a string once held, freeing the storage when
// it was the last.
inline void releaseStringStorage(QArrayData* storage)
{
    // Through a string that adopts the reference, which frees the storage as strings do.
    QString adopted(QString::DataPointer(static_cast<QTypedArrayData<char16_t>*>(storage), nullptr, 0));
}

} // namespace formloom
