/*
 * Holds comments as numbered text fields and keeps, beside the texts, the time and colour read
 * from them when they were stored. Both setComment and addComment write through storeField, which
 * cleans the text, reads its number and stamps the entry with a new revision; the observer is told
 * after that, so it finds the entry complete. Readers that pass the table's own decimal characters
 * get the kept numbers, while others have the text read again. Moving the current comment raises
 * the revision but tells no observer.
 */
#include "recording/comments_table.h"

#include <algorithm>
#include <cmath>

#include "recording/comments_journal.h"

namespace recording {

// ---- CommentSource: reading the texts, for sources that keep no numbers ----------

std::optional<double> CommentSource::commentMinutes(int j, const shell::DecimalChars& dc) const {
    bool ok = false;
    const double t = shell::readNumber(Comment(j, 0), dc, &ok);
    // A text that reads as infinity or NaN is refused like one that is no number, so a caller gets
    // a finite time or nothing.
    if (!ok || !std::isfinite(t)) return std::nullopt;
    return t;
}

quint32 CommentSource::commentColour(int j, const shell::DecimalChars& dc) const {
    return commentColourValue(Comment(j, 2), dc);
}

quint32 commentColourValue(const QString& colourText, const shell::DecimalChars& dc) {
    bool ok = false;
    const double v = shell::readNumber(colourText, dc, &ok);
    // The range is tested before rounding: 255.6 becomes 256, but -0.3 gives white instead of
    // rounding to 0. The form !(v >= 0) also catches NaN, for which v < 0 would be false.
    if (!ok || !(v >= 0) || v > 0xFFFFFF) return 0xFFFFFF;
    return static_cast<quint32>(std::llround(v));
}

// ---- CommentsTable -----------------------------------------------------------------

const QString CommentsTable::kWhite = QStringLiteral("16777215");

QString CommentsTable::Comments(int j, int field) const {
    return validIndex(j, field) ? m_comments[j].texts[field] : QString();
}

bool CommentsTable::setComment(int j, int field, const QString& text) {
    // The number is checked against the table's capacity, not against the count, so a text can be
    // stored before setCommentCount takes its comment in.
    if (!validIndex(j, field)) return false;
    storeField(j, field, text);
    if (m_observer) m_observer->commentStored(j);
    return true;
}

void CommentsTable::storeField(int j, int field, const QString& text) {
    Entry& e = m_comments[j];
    e.texts[field] = sanitized(text);
    if (field == kTimeField) {
        bool ok = false;
        e.numbers.minutes = shell::readNumber(e.texts[field], m_dc, &ok);
        e.numbers.minutesRead = ok && std::isfinite(e.numbers.minutes);
    } else if (field == kColourField) {
        e.numbers.colour = commentColourValue(e.texts[field], m_dc);
    }
    // The revision is raised first and then copied, so the entry carries the number that
    // commentsRevision now returns.
    changed();
    e.revision = m_revision;
}

std::optional<quint64> CommentsTable::commentRevision(int j) const {
    if (j < 1 || j > kMaxComments) return std::nullopt;
    return m_comments[j].revision;
}

std::optional<double> CommentsTable::commentMinutes(int j, const shell::DecimalChars& dc) const {
    // The kept number holds for the decimal characters it was read with; for different ones the
    // text has to be read anew.
    if (!sameDecimals(dc)) return CommentSource::commentMinutes(j, dc);
    if (j < 1 || j > kMaxComments || !m_comments[j].numbers.minutesRead) return std::nullopt;
    return m_comments[j].numbers.minutes;
}

quint32 CommentsTable::commentColour(int j, const shell::DecimalChars& dc) const {
    if (!sameDecimals(dc)) return CommentSource::commentColour(j, dc);
    return j >= 1 && j <= kMaxComments ? m_comments[j].numbers.colour : 0xFFFFFFu;
}

void CommentsTable::setCurrentComment(int n) {
    const int current = std::clamp(n, 0, m_count);
    if (current == m_current) return;
    m_current = current;
    changed();
}

void CommentsTable::setCommentCount(int n) {
    m_count = std::clamp(n, 0, kMaxComments);
    if (m_current > m_count) m_current = m_count;
    changed();
    if (m_observer) m_observer->commentCountSet(m_count);
}

int CommentsTable::addComment(const QString& timeText, const QString& text,
                              const QString& firstColour) {
    if (isFull()) return 0;
    const int n = ++m_count;
    m_current = n;
    storeField(n, kTimeField, timeText);
    storeField(n, kTextField, text);
    // A later comment takes over the colour of the one before it: comment 4 gets the colour text
    // of comment 3, and firstColour is ignored.
    storeField(n, kColourField, n == 1 ? firstColour : m_comments[n - 1].texts[kColourField]);
    if (m_observer) m_observer->commentStored(n);
    return n;
}

bool CommentsTable::deleteCurrent() {
    if (m_count == 0 || m_current < 1) return false;
    // Raised before the entries move, because the loop below stamps them with this new revision.
    changed();
    if (m_current >= m_count) {
        const int removed = m_count;
        m_comments[m_count] = {};
        --m_count;
        m_current = m_count;
        if (m_observer) m_observer->commentRemoved(removed);
        return true;
    }
    // The comments behind it take the numbers before theirs: under its number
    // each is a changed comment.
    for (int k = m_current; k < m_count; ++k) {
        m_comments[k] = m_comments[k + 1];
        m_comments[k].revision = m_revision;
    }
    // With 5 comments and number 2 current, 3..5 now stand at 2..4 and slot 5 still holds a copy,
    // which is emptied here.
    m_comments[m_count] = {};
    --m_count;
    if (m_observer) m_observer->commentRemoved(m_current);
    return true;
}

void CommentsTable::clear() {
    for (int j = 1; j <= m_count; ++j) m_comments[j] = {};
    m_count = 0;
    m_current = 0;
    changed();
    if (m_observer) m_observer->commentsCleared();
}

double CommentsTable::timeMinutes(int j, const shell::DecimalChars& dc) const {
    if (!sameDecimals(dc) || j < 1 || j > kMaxComments) {
        return shell::readNumber(Comments(j, kTimeField), dc);
    }
    return m_comments[j].numbers.minutes;
}

}  // namespace recording
