/*
 * Reads and sets the calling thread's pthread name, converting to and from UTF-8.
 */
#include "platform/threads/thread_name.h"

#include <QByteArray>

#include <pthread.h>

namespace formloom::platform {

namespace {

constexpr qsizetype kMaxNameBytes = 15;

} // namespace

QString currentThreadName()
{
    // Room for 15 bytes plus the terminating zero; a failed read gives an empty string.
    char name[kMaxNameBytes + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0)
        return {};
    return QString::fromUtf8(name);
}

void setCurrentThreadName(const QString& name)
{
    if (name.isEmpty())
        return;
    QByteArray utf8 = name.toUtf8();
    utf8.truncate(kMaxNameBytes);
    pthread_setname_np(pthread_self(), utf8.constData());
}

} // namespace formloom::platform
