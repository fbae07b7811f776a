#include "ui/caption_markup.h"

#include <array>

namespace ui {

namespace {

enum class Tag { None, BoldOn, BoldOff, LineBreak };

struct TagText {
    QStringView text;
    Tag tag;
};

constexpr std::array<TagText, 3> kTags{{
    {u"<b>", Tag::BoldOn},
    {u"</b>", Tag::BoldOff},
    {u"<br>", Tag::LineBreak},
}};

// The tag that starts at position, and its length; Tag::None when the "<" there is plain text.
std::pair<Tag, qsizetype> tagAt(QStringView caption, qsizetype position) {
    const QStringView rest = caption.mid(position);
    for (const TagText& candidate : kTags) {
        if (rest.startsWith(candidate.text, Qt::CaseInsensitive)) {
            return {candidate.tag, candidate.text.size()};
        }
    }
    return {Tag::None, 0};
}

void appendText(CaptionLine& line, QStringView text, bool bold) {
    if (text.isEmpty()) {
        return;
    }
    if (!line.runs.isEmpty() && line.runs.last().bold == bold) {
        line.runs.last().text += text;
    } else {
        line.runs.append(CaptionRun{text.toString(), bold});
    }
}

} // namespace

QList<CaptionLine> parseCaptionMarkup(QStringView caption) {
    QList<CaptionLine> lines;
    if (caption.isEmpty()) {
        return lines;
    }
    lines.append(CaptionLine{});
    bool bold = false;
    qsizetype textStart = 0;
    qsizetype position = 0;
    while (position < caption.size()) {
        if (caption[position] != u'<') {
            ++position;
            continue;
        }
        const auto [tag, length] = tagAt(caption, position);
        if (tag == Tag::None) {
            ++position;
            continue;
        }
        appendText(lines.last(), caption.mid(textStart, position - textStart), bold);
        switch (tag) {
        case Tag::BoldOn:
            bold = true;
            break;
        case Tag::BoldOff:
            bold = false;
            break;
        case Tag::LineBreak:
            lines.append(CaptionLine{});
            break;
        case Tag::None:
            break;
        }
        position += length;
        textStart = position;
    }
    appendText(lines.last(), caption.mid(textStart), bold);
    return lines;
}

QString captionPlainText(QStringView caption) {
    QString text;
    const QList<CaptionLine> lines = parseCaptionMarkup(caption);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += u'\n';
        }
        for (const CaptionRun& run : lines[i].runs) {
            text += run.text;
        }
    }
    return text;
}

QString literalToolTip(QStringView text) {
    if (text.isEmpty()) {
        return {};
    }
    QString normalised = text.toString();
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    QString html = normalised.toHtmlEscaped();
    html.replace(u'\n', QStringLiteral("<br>"));
    return QStringLiteral("<p style=\"white-space:pre\">") + html + QStringLiteral("</p>");
}

} // namespace ui
