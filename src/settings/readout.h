// The read-out of the transducer's main parameters: either "     Читать" button reads the
// parameter block from 512, the displayed parameters from 1024 and the setpoints from 2816 in a
// chain and shows them on the first two sub-pages.
#pragma once

#include "inquiry.h"
#include "settingscontext.h"

#include <QObject>

namespace tarvik {

class IndicationPage;
class MainParamsPage;
struct Reply;

class ReadOut : public QObject {
    Q_OBJECT
public:
    ReadOut(const SettingsContext& context, MainParamsPage& mainParams, IndicationPage& indication,
            QObject* parent = nullptr);

    void BitBtnMainParamClick();
    // The parameter block from 512 (17 registers), on both sub-pages.
    void DecodeMainParams(QByteArrayView block);

    // The request of the chain's next step: the sequencer sends it until it is answered.
    const InquiryRecord& request() const { return request_; }

private:
    void handleReply(Request kind, const Reply& reply);
    // Points the chain at the next block and lets the sequencer send it.
    void next(quint16 start, quint16 count, Request kind);

    SettingsContext context_;
    MainParamsPage& mainParams_;
    IndicationPage& indication_;
    // The chain's own request: a write of the same page fills the general one, and the chain
    // must not send that write again as its next step.
    InquiryRecord request_;
    ReplyHandlers handlers_;
};

} // namespace tarvik
