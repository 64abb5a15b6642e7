#include "charts/engine/rt_scale_text.h"

#include <qwt_text_engine.h>

#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QTextDocument>
#include <vector>

namespace charts {

namespace {

// What Qwt's plain-text engine measures depends on the font, the flags, the
// text and (for a height) the width, nothing else.
struct Measure {
    int flags = 0;
    QString text;
    double width = -1.0;  // a text's size: none
    bool operator==(const Measure& o) const {
        return flags == o.flags && width == o.width && text == o.text;
    }
};

uint qHash(const Measure& m, uint seed = 0) {
    return ::qHash(m.text, seed) ^ ::qHash(m.flags) ^ ::qHash(m.width);
}

class ScaleTextEngine : public QwtTextEngine {
public:
    double heightForWidth(const QFont& font, int flags, const QString& text,
                          double width) const override {
        Fonts::iterator f = fontOf(font);
        const Measure key{flags, text, width};
        auto it = f->sizes.constFind(key);
        if (it == f->sizes.constEnd()) {
            it = keep(*f, key, QSizeF(0.0, m_plain.heightForWidth(font, flags, text, width)));
        }
        return it->height();
    }

    QSizeF textSize(const QFont& font, int flags, const QString& text) const override {
        Fonts::iterator f = fontOf(font);
        const Measure key{flags, text, -1.0};
        auto it = f->sizes.constFind(key);
        if (it == f->sizes.constEnd()) it = keep(*f, key, m_plain.textSize(font, flags, text));
        return *it;
    }

    // Never taken for a text whose format is left to Qwt.
    bool mightRender(const QString&) const override { return false; }

    void textMargins(const QFont& font, const QString& text, double& left, double& right,
                     double& top, double& bottom) const override {
        Fonts::iterator f = fontOf(font);
        if (!f->marginsKnown) {
            // The plain-text engine's margins depend on the font alone.
            m_plain.textMargins(font, text, f->margins[0], f->margins[1], f->margins[2],
                                f->margins[3]);
            f->marginsKnown = true;
        }
        left = f->margins[0];
        right = f->margins[1];
        top = f->margins[2];
        bottom = f->margins[3];
    }

    void draw(QPainter* painter, const QRectF& rect, int flags,
              const QString& text) const override {
        m_plain.draw(painter, rect, flags, text);
    }

private:
    // Sizes kept per font before they are all forgotten (a scroll through a
    // day of numbers would otherwise keep every number it showed).
    static constexpr int kMaxKept = 512;
    // Fonts kept: the charts use one or two.
    static constexpr std::size_t kMaxFonts = 8;

    struct FontEntry {
        QFont font;
        bool marginsKnown = false;
        double margins[4] = {};
        QHash<Measure, QSizeF> sizes;
    };
    using Fonts = std::vector<FontEntry>;

    // Every font measured here was made for the screen (Qwt measures in
    // screen metrics), so fonts that compare equal measure alike.
    Fonts::iterator fontOf(const QFont& font) const {
        for (auto it = m_fonts.begin(); it != m_fonts.end(); ++it) {
            if (it->font.isCopyOf(font) || it->font == font) return it;
        }
        if (m_fonts.size() >= kMaxFonts) m_fonts.clear();
        m_fonts.push_back(FontEntry{font, false, {}, {}});
        return m_fonts.end() - 1;
    }

    static QHash<Measure, QSizeF>::const_iterator keep(FontEntry& f, const Measure& key,
                                                         const QSizeF& size) {
        if (f.sizes.size() >= kMaxKept) f.sizes.clear();
        return f.sizes.insert(key, size);
    }

    QwtPlainTextEngine m_plain;
    mutable Fonts m_fonts;
};

// Past the formats Qwt knows (and the MathML and TeX ones it reserves), and
// within the values its enumeration can hold (up to 127).
constexpr int kScaleTextFormat = QwtText::OtherFormat + 1;

}  // namespace

QwtText::TextFormat scaleTextFormat() {
    static const QwtText::TextFormat format = [] {
        const auto f = static_cast<QwtText::TextFormat>(kScaleTextFormat);
        // Qwt owns its engines and deletes them when the program ends.
        QwtText::setTextEngine(f, new ScaleTextEngine);
        return f;
    }();
    return format;
}

namespace {

QwtText::TextFormat formatFor(const QString& text) {
    return Qt::mightBeRichText(text) ? QwtText::AutoText : scaleTextFormat();
}

}  // namespace

QwtText scaleText(const QString& text) { return QwtText(text, formatFor(text)); }

void setScaleText(QwtText& to, const QString& text) { to.setText(text, formatFor(text)); }

}  // namespace charts
