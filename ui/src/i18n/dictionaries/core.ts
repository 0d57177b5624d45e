// Start-up, workspace and general texts.
import type { Rows } from "./rows";

export const core: Rows = {
  "core.starting": ["Tavlendo を起動しています…", "Starting Tavlendo…", "Tavlendo-г эхлүүлж байна…"],
  "core.startFailed": ["Tavlendo を起動できませんでした", "Tavlendo could not start", "Tavlendo-г эхлүүлж чадсангүй"],
  "core.engineMissing": [
    "PDF エンジンのファイルが見つかりません（{{status}}）。アプリを入れ直してください。",
    "The PDF engine file is missing ({{status}}). Please reinstall the app.",
    "PDF хөдөлгүүрийн файл олдсонгүй ({{status}}). Програмаа дахин суулгана уу.",
  ],
  "core.engineLoad": [
    "PDF エンジンを読み込めませんでした: {{error}}",
    "The PDF engine could not be loaded: {{error}}",
    "PDF хөдөлгүүрийг ачаалж чадсангүй: {{error}}",
  ],
  "core.engineError": [
    "PDF エンジンを開始できませんでした: {{error}}",
    "The PDF engine could not start: {{error}}",
    "PDF хөдөлгүүрийг эхлүүлж чадсангүй: {{error}}",
  ],
  "core.desk": ["デスク", "Desk", "Ширээ"],
  "core.deskTitle": ["フォルダの書類を一覧で見る", "Browse the documents in your folders", "Хавтсан дахь баримтуудыг харах"],
  "core.open": ["開く", "Open", "Нээх"],
  "core.openTitle": ["ホーム画面（PDF を開く）", "Home screen (open a PDF)", "Нүүр дэлгэц (PDF нээх)"],
  "core.homeLead": [
    "PDF を紙のように扱うデスクトップ PDF エディター",
    "A desktop PDF editor that lets you handle PDFs like paper",
    "PDF-ийг цаас шиг ашиглах ширээний PDF засварлагч",
  ],
  "core.version": ["バージョン {{version}}", "Version {{version}}", "Хувилбар {{version}}"],
  "core.system": ["システム設定", "System default", "Системийн тохиргоо"],
  "core.language": ["表示言語", "Display language", "Дэлгэцийн хэл"],
  "core.languageHelp": [
    "メニューや案内の言語です。「システム設定」はパソコンの言語に合わせます。",
    "The language of menus and messages. \"System default\" follows your computer's language.",
    "Цэс болон мэдэгдлийн хэл. \"Системийн тохиргоо\" нь компьютерийн хэлийг дагана.",
  ],
  "core.languageSession": [
    "この端末に言語を保存できません。今回は選んだ言語で使えます。",
    "The language could not be saved on this device. Your choice still applies for this session.",
    "Хэлийг энэ төхөөрөмжид хадгалж чадсангүй. Сонгосон хэл энэ удаад хэрэглэгдэнэ.",
  ],
  "core.localeInvalid": [
    "設定ファイルの表示言語が正しくありません。設定は変更していません。",
    "The settings file has an invalid display language. No settings were changed.",
    "Тохиргооны файлын дэлгэцийн хэл буруу байна. Тохиргоог өөрчлөөгүй.",
  ],
  "core.settingsFilename": ["Tavlendo_設定_{{date}}.json", "Tavlendo_Settings_{{date}}.json", "Tavlendo_Тохиргоо_{{date}}.json"],
  "core.settingsFile": ["設定ファイル", "Settings file", "Тохиргооны файл"],
  "core.textFile": ["テキストファイル", "Text file", "Текст файл"],
  "core.desktopSaveDialog": [
    "デスクトップ版では保存ダイアログから保存してください",
    "In the desktop app, save through the save dialog",
    "Ширээний хувилбарт хадгалах цонхоор хадгална уу",
  ],
  "core.browserOnly": [
    "この操作はデスクトップ版でだけ使えます",
    "This action is only available in the desktop app",
    "Энэ үйлдлийг зөвхөн ширээний хувилбарт ашиглах боломжтой",
  ],
  "core.reportBug": ["不具合・要望を送る", "Report a problem or request", "Алдаа, хүсэлт илгээх"],
  "core.shortcutHelp": ["キーボード操作", "Keyboard shortcuts", "Гарын товчлол"],
  "core.help": ["ヘルプ", "Help", "Тусламж"],
  "core.cancel": ["キャンセル", "Cancel", "Цуцлах"],
  "appVersion.badge": ["バージョン {{version}}", "Version {{version}}", "Хувилбар {{version}}"],
  "appVersion.badgeTitle": [
    "バージョン情報とヘルプを開く",
    "Open version information and help",
    "Хувилбарын мэдээлэл болон тусламжийг нээх",
  ],
  "updates.scan": ["スキャン", "Scan", "Скан"],
  "updates.scanHint": [
    "スキャンした書類をデスクに取り込む",
    "Bring scanned documents into the desk",
    "Сканнердсан баримтыг ширээнд оруулах",
  ],
  "updates.image": ["画像", "Images", "Зураг"],
  "updates.imagesFilter": ["画像ファイル", "Image files", "Зургийн файл"],
  "updates.combinedFile": ["{{name}}_ほか{{count}}件.pdf", "{{name}}_and_{{count}}_more.pdf", "{{name}}_ба_бусад_{{count}}.pdf"],
  "support.common.ok": ["OK", "OK", "OK"],
  "support.common.cancel": ["キャンセル", "Cancel", "Цуцлах"],
  "support.common.close": ["閉じる", "Close", "Хаах"],
  "support.common.dismiss": ["閉じる", "Dismiss", "Хаах"],
  "windows.browserUnsupported": [
    "ブラウザ版では別のウィンドウに移せません",
    "Documents cannot be moved to another window in the browser preview",
    "Хөтчийн хувилбарт баримтыг өөр цонх руу шилжүүлэх боломжгүй",
  ],
  "windows.error.limit": [
    "ウィンドウは {{max}} 個まで開けます。使っていないウィンドウを閉じてください",
    "Up to {{max}} windows can be open. Close a window you are not using",
    "Хамгийн ихдээ {{max}} цонх нээж болно. Ашиглаагүй цонхоо хаана уу",
  ],
  "windows.error.open": ["ウィンドウを開けませんでした", "The window could not be opened", "Цонхыг нээж чадсангүй"],
  "windows.error.notOpened": [
    "移す先のウィンドウで文書を開けませんでした",
    "The document could not be opened in the receiving window",
    "Хүлээн авах цонхонд баримтыг нээж чадсангүй",
  ],
  "windows.error.closed": [
    "文書を開く前に、移す先のウィンドウが閉じられました",
    "The receiving window was closed before the document opened",
    "Баримт нээгдэхээс өмнө хүлээн авах цонх хаагдсан",
  ],
  "windows.error.timeout": [
    "移す先のウィンドウで文書が開いたことを確かめられませんでした",
    "Could not confirm that the document opened in the receiving window",
    "Хүлээн авах цонхонд баримт нээгдсэнийг баталж чадсангүй",
  ],
  "windows.error.metaTooLarge": [
    "文書の情報が大きすぎるため移せません",
    "The document's details are too large to move",
    "Баримтын мэдээлэл хэт том тул зөөх боломжгүй",
  ],
  "windows.ok": ["OK", "OK", "OK"],
  "windows.update.closeOthersTitle": ["ほかのウィンドウを閉じてください", "Close the other windows", "Бусад цонхыг хаана уу"],
  "windows.update.closeOthers": [
    "更新を入れる前に、ほかのウィンドウ（{{others}} 個）を閉じてください。",
    "Before the update is installed, close the other windows ({{others}} open).",
    "Шинэчлэлт суулгахаас өмнө бусад цонхыг ({{others}} нээлттэй) хаана уу.",
  ],
};

// Plural forms (the variant is chosen from params.count by the language's plural rule).
export const plurals: Rows = {
  "core.pagesDate_one": ["{{count}}ページ・", "{{count}} page · ", "{{count}} хуудас · "],
  "core.pagesDate_other": ["{{count}}ページ・", "{{count}} pages · ", "{{count}} хуудас · "],
};
