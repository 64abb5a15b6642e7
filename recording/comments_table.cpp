#include "recording/comments_table.h"

#include <algorithm>
#include <cmath>

namespace recording {

const QString CommentsTable::kWhite = QStringLiteral("16777215");

QString CommentsTable::Comments(int j, int field) const {
    return validIndex(j, field) ? m_comments[j][field] : QString();
}

bool CommentsTable::setComment(int j, int field, const QString& text) {
    if (!validIndex(j, field)) return false;
    m_comments[j][field] = sanitized(text);
    return true;
}

void CommentsTable::setCurrentComment(int n) { m_current = std::clamp(n, 0, m_count); }

void CommentsTable::setCommentCount(int n) {
    m_count = std::clamp(n, 0, kMaxComments);
    if (m_current > m_count) m_current = m_count;
}

int CommentsTable::addComment(const QString& timeText, const QString& text,
                              const QString& firstColour) {
    if (isFull()) return 0;
    const int n = ++m_count;
    m_current = n;
    setComment(n, kTimeField, timeText);
    setComment(n, kTextField, text);
    setComment(n, kColourField, n == 1 ? firstColour : m_comments[n - 1][kColourField]);
    return n;
}

bool CommentsTable::deleteCurrent() {
    if (m_count == 0 || m_current < 1) return false;
    if (m_current >= m_count) {
        m_comments[m_count] = {};
        --m_count;
        m_current = m_count;
        return true;
    }
    for (int k = m_current; k < m_count; ++k) m_comments[k] = m_comments[k + 1];
    m_comments[m_count] = {};
    --m_count;
    return true;
}

void CommentsTable::clear() {
    for (int j = 1; j <= m_count; ++j) m_comments[j] = {};
    m_count = 0;
    m_current = 0;
}

double CommentsTable::timeMinutes(int j, const shell::DecimalChars& dc) const {
    return shell::readNumber(Comments(j, kTimeField), dc);
}

quint32 CommentsTable::colourValue(const QString& colourText, const shell::DecimalChars& dc) {
    bool ok = false;
    const double v = shell::readNumber(colourText, dc, &ok);
    if (!ok || !(v >= 0) || v > 0xFFFFFF) return 0xFFFFFF;
    return static_cast<quint32>(std::llround(v));
}

}  // namespace recording
