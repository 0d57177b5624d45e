// Texts of moving the settings to another computer.
import type { Rows } from "./rows";

export const settings: Rows = {
  "core.transfer": ["設定の引っ越し", "Move your settings", "Тохиргоо шилжүүлэх"],
  "core.exportButton": ["書き出す", "Export", "Экспортлох"],
  "core.exportTitle": ["設定をファイルに書き出します", "Write your settings to a file", "Тохиргоог файлд бичнэ"],
  "core.importButton": ["読み込む", "Import", "Импортлох"],
  "core.importFileTitle": ["書き出した設定ファイルを読み込みます", "Read a settings file you exported", "Экспортолсон тохиргооны файлыг уншина"],
  "core.exportDone": ["設定を書き出しました（{{details}}）", "Settings exported ({{details}})", "Тохиргоог экспортоллоо ({{details}})"],
  "core.noSettings": ["変更した設定はありません", "no changed settings", "өөрчилсөн тохиргоо алга"],
  "core.exportFailed": ["設定を書き出せませんでした: {{error}}", "The settings could not be exported: {{error}}", "Тохиргоог экспортолж чадсангүй: {{error}}"],
  "core.importDirty": [
    "保存していない文書があります。保存してから設定を読み込んでください",
    "A document has unsaved changes. Save it before importing settings",
    "Хадгалаагүй баримт байна. Тохиргоо импортлохын өмнө хадгална уу",
  ],
  "core.importTitle": ["設定を読み込みますか？", "Import these settings?", "Эдгээр тохиргоог импортлох уу?"],
  "core.importBody": [
    "{{date}} に書き出した設定です。\n{{details}}\n読み込むと今の設定が置き換わり、画面を読み込み直します。",
    "These settings were exported on {{date}}.\n{{details}}\nImporting replaces your current settings and reloads the window.",
    "Эдгээр тохиргоог {{date}}-нд экспортолсон.\n{{details}}\nИмпортлоход одоогийн тохиргоо солигдож, цонх дахин ачаалагдана.",
  ],
  "core.importFailed": ["設定を読み込めませんでした: {{error}}", "The settings could not be imported: {{error}}", "Тохиргоог импортолж чадсангүй: {{error}}"],
  "core.unknownDate": ["日時不明", "an unknown date", "тодорхойгүй огноо"],
  "core.settingsInvalid": ["設定ファイルの形式が正しくありません", "This is not a valid settings file", "Энэ нь зөв тохиргооны файл биш"],
  "core.signatureCount": ["署名 {{count}} 件", "Signatures: {{count}}", "Гарын үсэг: {{count}}"],
  "core.favoriteCount": ["お気に入り {{count}} 件", "Favourite folders: {{count}}", "Дуртай хавтас: {{count}}"],
  "core.colorCount": ["自分の色 {{count}} 件", "Custom colours: {{count}}", "Өөрийн өнгө: {{count}}"],
  "core.importLanguage": ["表示言語：{{language}}", "Display language: {{language}}", "Дэлгэцийн хэл: {{language}}"],
  "shortcuts.settingsCount": ["ショートカット {{count}} 件", "Shortcuts: {{count}}", "Товчлол: {{count}}"],
  "updates.scanFolders": ["スキャンフォルダ {{count}} 件", "Scan folders: {{count}}", "Скан хавтас: {{count}}"],
  "updates.otherSettings": ["そのほかの設定 {{count}} 件", "Other settings: {{count}}", "Бусад тохиргоо: {{count}}"],
};
