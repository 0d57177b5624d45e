// Texts of recognising scanned pages (the OCR button, its dialog, progress box and results).
import type { Rows } from "./rows";

export const ocr: Rows = {
  "core.ocrTooltip": ["文字認識（OCR）：スキャンしたページを検索できるようにします", "Text recognition (OCR): make scanned pages searchable", "Текст танилт (OCR): скан хийсэн хуудсыг хайх боломжтой болгоно"],
  "core.ocrTitle": ["文字認識（OCR）", "Text recognition (OCR)", "Текст танилт (OCR)"],
  "core.ocrBody": [
    "文字のないページの文字を読み取り、見えない文字として書き込みます。読み取ったあとは検索やコピーができます。見た目は変わりません。",
    "Reads the text of pages that have none and adds it as invisible text, so you can search and copy it. The pages look the same.",
    "Текстгүй хуудсын текстийг уншиж, үл харагдах текст болгон нэмнэ. Ингэснээр хайх, хуулах боломжтой. Хуудасны харагдах байдал өөрчлөгдөхгүй.",
  ],
  "core.ocrLanguage": ["文書の言語", "Document language", "Баримтын хэл"],
  "core.ocrAutoLanguage": ["自動（モンゴル語と英語）", "Automatic (Mongolian and English)", "Автомат (монгол, англи)"],
  "core.ocrWindows": ["日本語 (Tesseract)", "日本語 (Tesseract)", "日本語 (Tesseract)"],
  "core.ocrForce": ["すべてのページを読み取る", "Read every page", "Бүх хуудсыг унших"],
  "core.ocrRun": ["読み取る", "Recognise", "Унших"],
  "core.ocrProgress": ["文字を読み取っています", "Recognising text", "Текст уншиж байна"],
  "core.ocrPages": ["{{done}} / {{total}} ページ", "Page {{done}} of {{total}}", "{{total}}-аас {{done}} хуудас"],
  "core.preparing": ["準備しています…", "Preparing…", "Бэлтгэж байна…"],
  "core.ocrDesktop": ["文字認識はデスクトップ版で使えます", "Text recognition is available in the desktop app", "Текст танилтыг ширээний програмд ашиглана"],
  "core.ocrUnavailable": [
    "この言語の文字認識は使えません。ほかの言語を選んでください",
    "Text recognition is not available for this language. Please choose another language",
    "Энэ хэлний текст танилт боломжгүй. Өөр хэл сонгоно уу",
  ],
  "core.ocrFailed": ["文字を読み取れませんでした: {{error}}", "Text recognition failed: {{error}}", "Текст танилт амжилтгүй: {{error}}"],
  "core.ocrSkip": [
    "どのページにもすでに文字があります。読み取るページはありませんでした",
    "Every page already has text. There was nothing to recognise",
    "Бүх хуудас аль хэдийн тексттэй. Унших хуудас байсангүй",
  ],
  "core.ocrDone_one": ["{{count}} ページを読み取りました（{{words}} 語）", "Recognised {{count}} page (words: {{words}})", "{{count}} хуудсыг уншлаа ({{words}} үг)"],
  "core.ocrDone_other": ["{{count}} ページを読み取りました（{{words}} 語）", "Recognised {{count}} pages (words: {{words}})", "{{count}} хуудсыг уншлаа ({{words}} үг)"],
  "core.ocrDone": ["{{count}} ページを読み取りました（{{words}} 語）", "Recognised {{count}} pages (words: {{words}})", "{{count}} хуудсыг уншлаа ({{words}} үг)"],
  "core.ocrEmpty_one": ["{{count}} ページは文字が見つかりませんでした", "No text was found on {{count}} page", "{{count}} хуудсанд текст олдсонгүй"],
  "core.ocrEmpty_other": ["{{count}} ページは文字が見つかりませんでした", "No text was found on {{count}} pages", "{{count}} хуудсанд текст олдсонгүй"],
  "core.ocrEmpty": ["{{count}} ページは文字が見つかりませんでした", "No text was found on {{count}} pages", "{{count}} хуудсанд текст олдсонгүй"],
  "core.saveToApply": ["保存するとファイルに反映されます", "Save to keep it in the file", "Файлд хадгалахын тулд хадгална уу"],
  "ocr.local.cancelled": ["取り消しました", "Cancelled", "Цуцаллаа"],
  "ocr.local.changed": [
    "読み取り中に文書が変更されたため、結果を使いませんでした。変更はそのまま残っています",
    "The document was changed while reading, so the result was not used. Your changes are kept",
    "Уншиж байх үед баримт өөрчлөгдсөн тул үр дүнг ашиглаагүй. Таны өөрчлөлт хэвээр байна",
  ],
  "ocr.local.existingText": [
    "文字のあるページがあります。文字のあるページは読み取れません",
    "A page already has text. Pages with text cannot be recognised again",
    "Тексттэй хуудас байна. Тексттэй хуудсыг дахин танихгүй",
  ],
  "updates.unreadable": ["文書を読み取れません", "The document cannot be read", "Баримтыг уншиж чадсангүй"],
};
