#include "TApplication.h"

#include <new>
#include <stdexcept>

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/WindowRules.h"
#include "app/WindowTexts.h"
#include "desktop/Dialogs.h"
#include "platform/TError.h"

namespace {

QString gTitle;

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt's own dialogs and buttons speak the window's language, from the translations the
    // system ships (qt6-translations-l10n); without them they speak English.
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        // Caught here because an exception may not travel on through Qt's event loop.
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
    }
    return false;
}

QString TApplication::Title() {
    return gTitle;
}

void TApplication::SetTitle(const QString& title) {
    gTitle = title;
}

QString WithFullStop(const QString& message) {
    return QString::fromStdString(WithFullStop(message.toStdString()));
}

void TApplication::ShowException(const QString& message) {
    Dialogs().Message(activeWindow(), Title(), WithFullStop(message), QMessageBox::Critical);
}

void TApplication::ShowCurrentException() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        ShowException(QString::fromUtf8(kChineseOutOfMemory));
    } catch (const TError& error) {
        ShowException(QString::fromStdString(error.Chinese()));
    } catch (const std::exception& error) {
        // Not one of the program's own errors: the library's words, led by what failed.
        ShowException(QString::fromStdString(ChineseInternalError(error.what())));
    }
}
