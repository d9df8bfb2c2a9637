#pragma once
// The word page "文字列" of the text search: the words with their history, the
// pattern, the exclusion, the fields searched and the two distinctions. The
// similarity and the body text are hidden, so the similarity stays 100.
#include "shell/preferences/kankyopage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;

class CDlgSearchString : public CKankyoPage
{
    Q_OBJECT
public:
    static constexpr int kMaxBytes = 128;
    static constexpr int kMaxWords = 30;
    static constexpr int kMaxWordChars = 64;

    explicit CDlgSearchString(QWidget* parent = nullptr);

    QString m_strWords;
    int m_nPattern = 3;
    bool m_bExclude = false;
    bool m_bTitle = true;
    bool m_bCreator = true;
    bool m_bComment = true;
    bool m_bDistinguishWidth = false;
    bool m_bDistinguishCase = false;
    int m_nSimilarity = 100;

    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

    QComboBox* WordCombo() const { return m_words; }

private:
    void UpdateComparisonControls();
    void ReadControls();

    QComboBox* m_words;
    QComboBox* m_pattern;
    QCheckBox* m_exclude;
    QCheckBox* m_body;
    QCheckBox* m_title;
    QCheckBox* m_creator;
    QCheckBox* m_comment;
    QCheckBox* m_case;
    QCheckBox* m_width;
    QLineEdit* m_similarity;
    QSlider* m_slider;
};
