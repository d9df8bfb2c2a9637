#pragma once
// An edit that holds a decimal number: every change that is not digits, or a value
// outside the range, beeps and puts the last valid text back.
#include <QLineEdit>

class CNumEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CNumEdit(QWidget* parent = nullptr);

    // Shows the value and keeps it as the last valid text. The range applies only
    // when both limits are non-zero.
    void SetValue(int value, int maximum, int minimum);
    // The last valid text read as a number.
    int GetValue() const;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextChanged(const QString& text);
    bool acceptable(const QString& text) const;

    QString m_lastValid;
    int m_max = 0;
    int m_min = 0;
    bool m_restoring = false;
};
