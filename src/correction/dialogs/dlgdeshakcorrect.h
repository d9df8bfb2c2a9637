#pragma once
// The shake and defocus correction opened from the correction dialog: the
// measures and the slider positions stay with that dialog, "修整完了" hands the
// preview back to it, and nothing is saved here.
#include "correction/dialogs/deshakcorrectbase.h"

// What the dialog needs of the correction dialog that opens it.
class IDeshakCorrectHost
{
public:
    virtual ~IDeshakCorrectHost() = default;
    // The 24-bit picture being corrected.
    virtual const CLead& BeforePicture() = 0;
    // The item whose stored measures are read and written.
    virtual qint32 CorrectItemNo() const = 0;
    // Kept while the host is open, so that the picture is analysed once.
    virtual DeshakMeasures& Measures() = 0;
    // Shake width, direction, defocus width, strength; kept from one opening to
    // the next (a direction of -1 until a picture was analysed).
    virtual std::array<int, 4>& Positions() = 0;
    // Takes the corrected picture as its after view.
    virtual void TakeAfterPicture(const CLead& picture) = 0;
    // Brings the host's window to the top.
    virtual void BringToTop() = 0;
};

class CDlgDeshakCorrect : public CDeshakCorrectBase
{
    Q_OBJECT
public:
    enum { IDD = 10603 };

    explicit CDlgDeshakCorrect(IDeshakCorrectHost& host, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    DeshakMeasures& Measures() override { return m_host.Measures(); }
    void PositionsChanged() override { m_host.Positions() = m_pos; }
    void OpeningStopped() override;

private:
    IDeshakCorrectHost& m_host;
    std::array<int, 4> m_opening{10, 0, 10, 0};
};
