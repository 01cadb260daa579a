#pragma once

#include <QFile>
#include <QHash>
#include <QPair>
#include <QTranslator>
#include <QXmlStreamReader>

// Translates from a Qt Linguist source file as it stands in the repository, so that a test
// sees exactly the English texts that the bundle will carry.
class TsFileTranslator : public QTranslator {
public:
    bool loadTs(const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QXmlStreamReader xml(&file);
        QString context, source, translation;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                translation = xml.readElementText();
                texts.insert(qMakePair(context, source), translation);
            }
        }
        return !xml.hasError() && !texts.isEmpty();
    }

    QString translate(const char *context, const char *sourceText, const char * = nullptr,
                      int = -1) const override {
        return texts.value(qMakePair(QString::fromUtf8(context), QString::fromUtf8(sourceText)));
    }

    bool isEmpty() const override { return texts.isEmpty(); }

private:
    QHash<QPair<QString, QString>, QString> texts;
};
