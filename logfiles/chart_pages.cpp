#include "logfiles/chart_pages.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"

namespace logfiles {

int ChartExport::NrChilds() const { return m_charts.NrChilds(); }

QString ChartExport::TellIt(int chart, int i, int modCount, float timeFactor) const {
    const charts::frmChart* c = m_charts.GRFchilds(chart);
    return c ? c->TellIt(i, modCount, timeFactor) : QString();
}

int ChartReportPages::NrChilds() const { return m_charts.NrChilds(); }

void ChartReportPages::PrintChart(int chart, QPrinter& printer, QPainter& painter,
                                  const ReportData& data) {
    charts::frmChart* c = m_charts.GRFchilds(chart);
    if (!c) return;
    const double s = printer.resolution() / 1440.0;
    const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
    const double margin = report_render::kMarginTwips * s;

    QFont font = report_render::canvasFont();
    font.setPointSize(11);
    const QFontMetricsF metrics(font, &printer);
    double y = margin;
    auto text = [&](const QString& line, bool bold) {
        QFont f = font;
        f.setBold(bold);
        painter.setFont(f);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(margin, y, paper.width() - 2 * margin, metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    };
    const QString name =
        m_charts.context().tables.ChartNames(chart, charts::ChartTables::kChartNameEntry);
    text(name.isEmpty() ? data.LogFileName : name + QStringLiteral("  -  ") + data.LogFileName,
         true);
    text(QStringLiteral("Measurement started: ") + data.MeasurementStartDate + QLatin1Char('/') +
             data.MeasurementStartTime + QStringLiteral("   LOG-file created: ") +
             data.LogCreatedDate + QLatin1Char('/') + data.LogCreatedTime +
             QStringLiteral("   Report: ") + data.reportDate + QLatin1Char('/') + data.reportTime,
         false);
    y += metrics.lineSpacing();

    const QImage image = c->rtChart() ? c->rtChart()->chartImage() : QImage();
    if (image.isNull()) return;
    const QRectF room(margin, y, paper.width() - 2 * margin, paper.bottom() - margin - y);
    if (room.width() <= 0 || room.height() <= 0) return;
    QSizeF size = image.size();
    size.scale(room.size(), Qt::KeepAspectRatio);
    const QRectF target(room.left() + (room.width() - size.width()) / 2, room.top(), size.width(),
                        size.height());
    painter.drawImage(target, image);
}

}  // namespace logfiles
