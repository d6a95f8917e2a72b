/*
 * Closes box messages with a dot; a final "!" or ")" sorts lower and stays.
 */
#include "Errors.h"

namespace tervalin {

QString errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

} // namespace tervalin
