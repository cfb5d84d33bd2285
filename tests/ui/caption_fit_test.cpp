// Fonts and fit: the faces the window ends up with on a machine without Windows fonts, and
// captions and values that fit their controls at the sizes given, not hidden under a box.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextLayout>
#include <string>
#include <vector>

#include "tests/ui/window_fixture.h"

namespace kt7604 {
namespace {

using CaptionFitTest = testing::WindowTest;

TEST_F(CaptionFitTest, FacesResolveToInstalledOnesThatHoldTheCaptions) {
    struct Case {
        const char* control;
        const char* face;  // what renders
        bool bold;
    };
    const Case cases[] = {
        {"Label3", "Noto Sans Mono CJK SC", false},        // the window's font
        {"comDoOnce", "Noto Serif CJK SC", true},          // 宋体, bold
        {"txtValue(0)", "Noto Serif CJK SC", false},       // 宋体
        {"lblDanWei(2)", "Noto Serif CJK SC", false},      // Perpetua Titling MT
        {"lblDanWei(10)", "DejaVu Sans Condensed", true},  // Arial Black
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const QFontInfo info(Find(c.control)->font());
        EXPECT_EQ(info.family(), QString::fromUtf8(c.face));
        EXPECT_EQ(info.bold(), c.bold);
    }
}

// Every character of every caption is in the control's own face: nothing falls back.
TEST_F(CaptionFitTest, EveryCaptionCharacterIsInItsFace) {
    for (QWidget* w : window.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            text = button->text();
        } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
            text = frame->title();
        }
        const QFontMetrics fm(w->font());
        for (char32_t c : text.toUcs4()) {
            EXPECT_TRUE(fm.inFontUcs4(c))
                << w->objectName().toStdString() << " U+" << std::hex << static_cast<unsigned>(c);
        }
    }
}

// The windowed controls of the label's container that are drawn over the label.
std::vector<QRect> ControlsAbove(const QLabel* label) {
    std::vector<QRect> above;
    const QObjectList& siblings = label->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(label) + 1; i < siblings.size(); ++i) {
        auto* w = qobject_cast<QWidget*>(siblings[i]);
        if (w != nullptr && !qobject_cast<QLabel*>(w) &&
            w->geometry().intersects(label->geometry())) {
            above.push_back(w->geometry());
        }
    }
    return above;
}

TEST_F(CaptionFitTest, LabelCaptionsFitAndNoBoxCoversThem) {
    int checked = 0;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || label->wordWrap()) {
            continue;  // images; the two-line hint has a test of its own
        }
        SCOPED_TRACE(label->objectName().toStdString());
        ++checked;
        const QString text = label->text();
        const QFontMetrics fm(label->font());
        const QRect area = label->contentsRect();
        const int advance = fm.horizontalAdvance(text);
        // The footer runs past the window's right edge and may be cut there.
        if (label->objectName() != QLatin1String("Label4")) {
            EXPECT_LE(advance, area.width()) << text.toStdString();
        }
        // The text starts at the top; its ink must end above the bottom.
        const QRect ink = fm.tightBoundingRect(text);
        EXPECT_LE(fm.ascent() + ink.bottom() + 1, area.height());

        const int start =
            label->alignment().testFlag(Qt::AlignHCenter) ? (area.width() - advance) / 2 : 0;
        // Each character from its cell's left to its right and from its ink's top to bottom.
        const int baseline = label->y() + fm.ascent();
        const std::vector<QRect> above = ControlsAbove(label);
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isSpace()) {
                continue;
            }
            const int left = label->x() + start + fm.horizontalAdvance(text.left(i));
            const int right = label->x() + start + fm.horizontalAdvance(text.left(i + 1));
            const QRect charInk = fm.tightBoundingRect(text.mid(i, 1));
            const QRect glyph(QPoint(left, baseline + charInk.top()),
                              QPoint(right - 1, baseline + charInk.bottom()));
            for (const QRect& box : above) {
                EXPECT_FALSE(glyph.intersects(box))
                    << "character " << i << " of " << text.toStdString() << " lies under a box";
            }
        }
    }
    EXPECT_EQ(checked, 39);
}

TEST_F(CaptionFitTest, TwoLineHintFitsInTwoLines) {
    auto* hint = Find<QLabel>("Label2(3)");
    EXPECT_TRUE(hint->wordWrap());
    QTextLayout layout(hint->text(), hint->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const int width = hint->contentsRect().width();
    layout.beginLayout();
    std::vector<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.push_back(line);
    }
    layout.endLayout();
    ASSERT_EQ(lines.size(), 2U);
    for (const QTextLine& line : lines) {
        EXPECT_LE(line.naturalTextWidth(), width);
    }
    const QFontMetrics fm(hint->font());
    const QRect ink = fm.tightBoundingRect(hint->text());
    EXPECT_LE(qRound(lines.back().y()) + fm.ascent() + ink.bottom() + 1,
              hint->contentsRect().height());
}

TEST_F(CaptionFitTest, ButtonCaptionsFit) {
    int checked = 0;
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        ++checked;
        const QFontMetrics fm(button->font());
        const QStyle* style = button->style();
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        EXPECT_LE(fm.horizontalAdvance(button->text()) + 2 * (frame + margin), button->width());
        EXPECT_LE(fm.height() + 2 * frame, button->height());
    }
    EXPECT_EQ(checked, 23);
}

TEST_F(CaptionFitTest, FrameCaptionsFit) {
    for (QGroupBox* frame : window.findChildren<QGroupBox*>()) {
        SCOPED_TRACE(frame->objectName().toStdString());
        EXPECT_LE(QFontMetrics(frame->font()).horizontalAdvance(frame->title()),
                  frame->width() - 16);
    }
}

// The widest texts the handlers write into each box stay whole inside it.
TEST_F(CaptionFitTest, WidestValuesFitTheirBoxes) {
    struct Case {
        std::string box;
        const char* widest;
    };
    std::vector<Case> cases = {
        {"txtStationID", "249"}, {"txtFunID", "3"},        {"txtStartID", "255"},
        {"txtDataLength", "24"}, {"txtTimerSet", "60000"}, {"txtsetValue(0)", "6.5535"},
        {"txtSetID(0)", "249"},  {"txtSetID(1)", "249"},
    };
    for (int k = 0; k < WindowControls::kValueBoxes; ++k) {
        cases.push_back({"txtValue(" + std::to_string(k) + ")", "65535"});
    }
    for (int i = 1; i < WindowControls::kParameterRows; ++i) {
        cases.push_back({"txtsetValue(" + std::to_string(i) + ")", "65535"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        auto* edit = Find<QLineEdit>(QString::fromStdString(c.box));
        const QFontMetrics fm(edit->font());
        const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        constexpr int kInnerMargin = 2;  // QLineEdit's own gap on either side of the text
        EXPECT_LE(fm.horizontalAdvance(QString::fromUtf8(c.widest)),
                  edit->width() - 2 * (frame + kInnerMargin));
        EXPECT_LE(fm.tightBoundingRect(QStringLiteral("0123456789")).height(),
                  edit->height() - 2 * frame);
    }
}

// The controls that polling rewrites are drawn without the text shaper; what they show must
// look exactly as the shaped text would, kerning and all.
TEST_F(CaptionFitTest, PolledTextsLookAsShapedTextWould) {
    const char* const controls[] = {"lblCounter", "lblErrCounter", "txtCommand", "txtState"};
    const char* const texts[] = {"0123456789", "9876543210",
                                 "1111",       "65535",
                                 "-12.5",      "01 03 0A 00 FF ED CB 7A 4F 11 22 9B BC"};
    for (const char* control : controls) {
        QWidget* widget = Find(QString::fromUtf8(control));
        EXPECT_EQ(widget->font().styleStrategy(), QFont::PreferNoShaping) << control;
        const auto shows = [widget](const QString& text) {
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                label->setText(text);
            } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                edit->setText(text);
                edit->setCursorPosition(0);
            } else {
                static_cast<QPlainTextEdit*>(widget)->setPlainText(text);
            }
            return widget->grab().toImage();
        };
        QFont shaped = widget->font();
        shaped.setStyleStrategy(QFont::PreferDefault);
        const QFont asBuilt = widget->font();
        const QImage blank = shows(QString());
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(control) + ": " + text);
            widget->setFont(asBuilt);
            const QImage drawn = shows(QString::fromLatin1(text));
            ASSERT_NE(drawn, blank) << "nothing drawn";
            widget->setFont(shaped);
            EXPECT_EQ(drawn, shows(QString::fromLatin1(text)));
        }
        widget->setFont(asBuilt);
    }
}

}  // namespace
}  // namespace kt7604
