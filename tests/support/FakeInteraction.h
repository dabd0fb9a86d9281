#pragma once
// The scripted user of the tests: every question the program asks is recorded, and answered
// from a queue the test fills beforehand. A question nobody scripted fails the test and is
// answered as if the user closed the window.
//
//   TScopedFakeInteraction user;               // installed until the end of the scope
//   user->AnswerButton(QivButton::Yes);        // the next message: press "&Ja"
//   ... code that asks ...
//   EXPECT_EQ(user->Messages().size(), 1);
#include "basis/QIV_Interaction.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <deque>
#include <functional>
#include <map>
#include <typeindex>
#include <typeinfo>

class TFakeInteraction : public TInterfacedObject, public IQivInteraction {
public:
    // Answers for the messages, in order.
    using TMessageScript = std::function<TQivMessageAnswer(const TQivMessageRequest&)>;
    void Answer(TMessageScript AScript) { QMutexLocker l(&fLock); fMessageScripts.push_back(std::move(AScript)); }
    void AnswerIndex(int AIndex, bool AChecked = false)
    {
        Answer([AIndex, AChecked](const TQivMessageRequest&) { return TQivMessageAnswer{AIndex, AChecked}; });
    }
    // Presses the button with this caption; a message without it fails the test.
    void AnswerButton(const QString& ACaption, bool AChecked = false)
    {
        Answer([ACaption, AChecked](const TQivMessageRequest& r) {
            const int i = int(r.Buttons.indexOf(ACaption));
            EXPECT_GE(i, 0) << "no button " << ACaption.toStdString() << " in: " << r.Text.toStdString();
            return TQivMessageAnswer{i < 0 ? r.CancelIndex : i, AChecked};
        });
    }
    // Closes the message (Escape).
    void AnswerClose()
    {
        Answer([](const TQivMessageRequest& r) { return TQivMessageAnswer{r.CancelIndex, false}; });
    }
    // Every message from now on is answered with its default button (or closed), unscripted.
    void AcceptEverything(bool AOn = true) { QMutexLocker l(&fLock); fAcceptEverything = AOn; }

    // Answers of text input and list choice: nullopt-like cancel with AOk false.
    void AnswerText(const QString& AText, bool AOk = true)
    {
        QMutexLocker l(&fLock);
        fTextAnswers.push_back({AText, AOk});
    }
    void AnswerChoice(int AIndex, bool AOk = true)
    {
        QMutexLocker l(&fLock);
        fChoiceAnswers.push_back({AIndex, AOk});
    }

    // Answers the next form, which must be a TRequest: the script fills in the request's answer
    // and returns true for OK, false for Cancel.
    template <class TRequest>
    void AnswerForm(std::function<bool(TRequest&)> AScript)
    {
        QMutexLocker l(&fLock);
        fFormScripts.push_back([AScript](TQivFormRequest& r) {
            auto* request = dynamic_cast<TRequest*>(&r);
            EXPECT_TRUE(request) << "the form asked is a " << typeid(r).name() << ", not a " << typeid(TRequest).name();
            return request ? AScript(*request) : false;
        });
    }

    // Every form of this kind from now on is answered by the script, and takes none from the
    // queue; an empty script ends that.
    template <class TRequest>
    void AnswerForms(std::function<bool(TRequest&)> AScript)
    {
        QMutexLocker l(&fLock);
        const std::type_index kind(typeid(TRequest));
        if (!AScript) {
            fKindScripts.erase(kind);
            return;
        }
        fKindScripts[kind] = [AScript](TQivFormRequest& r) { return AScript(static_cast<TRequest&>(r)); };
    }
    // Forms of this kind are shown for real from now on: for tests that drive the window itself.
    template <class TRequest>
    void ShowForms()
    {
        AnswerForms<TRequest>([](TRequest& r) { return r.ShowForm(); });
    }

    // What was asked, in order.
    QList<TQivMessageRequest> Messages() const { QMutexLocker l(&fLock); return fMessages; }
    QStringList MessageTexts() const
    {
        QMutexLocker l(&fLock);
        QStringList texts;
        for (const TQivMessageRequest& r : fMessages)
            texts << r.Text;
        return texts;
    }
    QStringList Prompts() const { QMutexLocker l(&fLock); return fPrompts; }
    // The kinds of the forms asked, in order.
    QList<std::type_index> Forms() const { QMutexLocker l(&fLock); return fForms; }
    int Unanswered() const
    {
        QMutexLocker l(&fLock);
        return int(fMessageScripts.size() + fTextAnswers.size() + fChoiceAnswers.size() + fFormScripts.size());
    }
    void Clear()
    {
        QMutexLocker l(&fLock);
        fMessages.clear();
        fPrompts.clear();
        fForms.clear();
    }

    TQivMessageAnswer ShowMessage(const TQivMessageRequest& ARequest) override
    {
        TMessageScript script;
        bool acceptAll = false;
        {
            QMutexLocker l(&fLock);
            fMessages << ARequest;
            if (!fMessageScripts.empty()) {
                script = std::move(fMessageScripts.front());
                fMessageScripts.pop_front();
            }
            acceptAll = fAcceptEverything;
        }
        if (script)
            return script(ARequest);
        if (!acceptAll)
            ADD_FAILURE() << "unexpected message: " << ARequest.Text.toStdString();
        const int index = acceptAll && ARequest.DefaultIndex >= 0 ? ARequest.DefaultIndex : ARequest.CancelIndex;
        return {index, false};
    }

    bool InputText(const QString& ACaption, const QString& APrompt, QString& AValue, bool) override
    {
        QMutexLocker l(&fLock);
        fPrompts << APrompt;
        if (fTextAnswers.empty()) {
            ADD_FAILURE() << "unexpected text input: " << APrompt.toStdString();
            return false;
        }
        auto [text, ok] = fTextAnswers.front();
        fTextAnswers.pop_front();
        if (ok)
            AValue = text;
        return ok;
    }

    bool ChooseFromList(const QString&, const QString& APrompt, const QStringList&, int& AIndex) override
    {
        QMutexLocker l(&fLock);
        fPrompts << APrompt;
        if (fChoiceAnswers.empty()) {
            ADD_FAILURE() << "unexpected choice: " << APrompt.toStdString();
            return false;
        }
        auto [index, ok] = fChoiceAnswers.front();
        fChoiceAnswers.pop_front();
        if (ok)
            AIndex = index;
        return ok;
    }

    bool ExecuteForm(TQivFormRequest& ARequest) override
    {
        std::function<bool(TQivFormRequest&)> script;
        {
            QMutexLocker l(&fLock);
            const std::type_index kind(typeid(ARequest));
            // A wait asks nothing: it runs as it is unless a test takes it over.
            if (ARequest.AsksNothing() && fKindScripts.find(kind) == fKindScripts.end()) {
                l.unlock();
                return ARequest.ShowForm();
            }
            fForms << kind;
            if (auto k = fKindScripts.find(kind); k != fKindScripts.end()) {
                script = k->second;
            } else if (!fFormScripts.empty()) {
                script = std::move(fFormScripts.front());
                fFormScripts.pop_front();
            }
        }
        if (!script) {
            ADD_FAILURE() << "unexpected form: " << typeid(ARequest).name();
            return false;
        }
        return script(ARequest);
    }

private:
    mutable QMutex fLock;
    std::deque<TMessageScript> fMessageScripts;
    std::deque<std::pair<QString, bool>> fTextAnswers;
    std::deque<std::pair<int, bool>> fChoiceAnswers;
    std::deque<std::function<bool(TQivFormRequest&)>> fFormScripts;
    QList<std::type_index> fForms;
    std::map<std::type_index, std::function<bool(TQivFormRequest&)>> fKindScripts;
    QList<TQivMessageRequest> fMessages;
    QStringList fPrompts;
    bool fAcceptEverything = false;
};

// Installs a fresh fake for the scope and puts back what was installed before.
class TScopedFakeInteraction {
public:
    TScopedFakeInteraction() : fFake(std::make_shared<TFakeInteraction>()), fPrevious(QivSetInteraction(fFake)) {}
    ~TScopedFakeInteraction() { QivSetInteraction(fPrevious); }
    TScopedFakeInteraction(const TScopedFakeInteraction&) = delete;
    TScopedFakeInteraction& operator=(const TScopedFakeInteraction&) = delete;
    TFakeInteraction* operator->() const { return fFake.get(); }
    TFakeInteraction& operator*() const { return *fFake; }

private:
    std::shared_ptr<TFakeInteraction> fFake;
    QivRef<IQivInteraction> fPrevious;
};
