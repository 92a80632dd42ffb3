#include "services/background_worker.h"

#include <QByteArray>
#include <QThread>

#include <pthread.h>

namespace formloom {

void nameCurrentThread(const QString& debugName)
{
    QThread::currentThread()->setObjectName(debugName);

    // Linux keeps at most 15 bytes of a thread's name; cut before a partial UTF-8 character.
    constexpr qsizetype kSystemLimit = 15;
    QByteArray name = debugName.toUtf8();
    if (name.size() > kSystemLimit) {
        qsizetype end = kSystemLimit;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        name.truncate(end);
    }
    pthread_setname_np(pthread_self(), name.constData());
}

} // namespace formloom
