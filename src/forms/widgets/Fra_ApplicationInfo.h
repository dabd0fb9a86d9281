#pragma once
// The frame that shows the information page of a table: the page's HTML in a browser whose links
// open outside the program.
#include "platform/common/QivInterface.h"

#include <QFrame>
#include <QUrl>

class IQivDBServices;
class QTextBrowser;
class TQivMetaData_Table;

class TfraApplicationInfo : public QFrame {
    Q_OBJECT
public:
    explicit TfraApplicationInfo(QWidget* AParent = nullptr);

    void Init(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType, int i_applicationID,
              int i_platformID);
    // Fetches the page and shows it. Database errors propagate.
    void ShowInfo();
    // A click on a link: the operating system opens its target; the page stays as it is.
    void HTMLViewerHotSpotClick(const QUrl& SRC);

    QTextBrowser* HTMLViewer = nullptr;

private:
    QivRef<IQivDBServices> fDBServices;
    TQivMetaData_Table* fObjectType = nullptr; // not owned
    int fApplicationID = 0;
    int fPlatformID = 0;
};
