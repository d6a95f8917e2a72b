/*
 * Turns the client library's error codes into causes, and causes into the Turkish text the user
 * reads. One table pairs each cause with its sentence; boxText gets the cause from causeOf, looks
 * its sentence up and puts it before the library's message. The two bool functions ask narrower
 * questions of the same codes, where the meaning depends on whether a link was being attached or
 * already stood.
 */
#include "DatabaseFailures.h"

namespace tervalin::failures {

const std::vector<CauseText>& allCauses()
{
    // Built once, on the first call, so the references that sentence hands out stay valid.
    // Reported must stay last, because sentence falls back to the last entry.
    static const std::vector<CauseText> all{
        {Cause::NoAnswer,
         QStringLiteral("Fiyat veritabanı zamanında yanıt vermedi. Sunucu bilgisayarını ve ağ "
                        "bağlantısını denetleyip yeniden okutun.")},
        {Cause::Unreachable,
         QStringLiteral("Fiyat veritabanı sunucusuna ulaşılamadı. Sunucu bilgisayarının açık "
                        "olduğunu, Firebird sunucusunun çalıştığını ve ağ bağlantısını "
                        "denetleyip yeniden okutun.")},
        {Cause::Lost, QStringLiteral("Fiyat veritabanı sunucusuyla bağlantı kesildi ve yeniden kurulamadı. "
                                     "Sunucu bilgisayarını ve ağ bağlantısını denetleyip yeniden okutun.")},
        {Cause::Login,
         QStringLiteral("Fiyat veritabanı kullanıcı adını veya şifreyi kabul etmedi. Ayarlardaki "
                        "kullanıcı adını ve anahtarlıktaki şifreyi düzeltin; sonraki okutma onları "
                        "kullanır.")},
        {Cause::NoDatabase, QStringLiteral("Fiyat veritabanı dosyasına erişilemedi. Ayarlardaki veritabanı "
                                           "adını (Name) ve dosyanın yerinde olduğunu denetleyin.")},
        {Cause::OtherRelease,
         QStringLiteral("Fiyat veritabanı dosyası onu açan Firebird sürümüyle açılamıyor. "
                        "Dosyayı gbak ile o sürüme aktarın.")},
        {Cause::Reported, QStringLiteral("Fiyat veritabanı bir hata bildirdi. Sorun sürerse aşağıdaki metni "
                                         "programın yapımcısına iletin.")},
    };
    return all;
}

const QString& sentence(Cause cause)
{
    for (const CauseText& c : allCauses())
        if (c.cause == cause)
            return c.sentence;
    return allCauses().back().sentence;
}

Cause causeOf(long code)
{
    using namespace codes;
    // No code leads to NoAnswer here: kConnectReject counts as Unreachable, and only
    // noAnswerAtAttach reads it as a timeout.
    switch (code) {
    case kNetworkError:
    case kNetConnect:
    case kNetConnectListen:
    case kConnectReject:
        return Cause::Unreachable;
    case kNetRead:
    case kNetWrite:
    case kConnectionLost:
    case kLostDbConnection:
    case kAttachmentShutdown:
        return Cause::Lost;
    case kLogin:
        return Cause::Login;
    case kIoError:
        return Cause::NoDatabase;
    case kWrongOnDiskVersion:
    case kBadOnDiskVersion:
        return Cause::OtherRelease;
    default:
        return Cause::Reported;
    }
}

bool noAnswerAtAttach(long code)
{
    return code == codes::kConnectReject;
}

bool connectionGone(long code)
{
    // "Unable to complete network request" on a link that was attached is the
    // link's loss too: the client library says so when the server closed it.
    return code == codes::kNetworkError || causeOf(code) == Cause::Lost;
}

QString boxText(const QString& message, long code)
{
    if (code == 0)
        return message;
    // Compared with every sentence, not just the one for this code, so a text that comes through
    // twice does not get a second sentence.
    for (const CauseText& c : allCauses())
        if (message.startsWith(c.sentence))
            return message;
    // Code 335544472 gives the Login sentence, a line break, then the message; an unlisted code
    // gets the Reported sentence.
    return sentence(causeOf(code)) + u'\n' + message;
}

} // namespace tervalin::failures
