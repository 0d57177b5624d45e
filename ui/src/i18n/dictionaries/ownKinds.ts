// The editor's own annotation kinds: bubbles, sticky tags, links and their tools.
import type { Rows } from "./rows";

export const ownKinds: Rows = {
  "viewer.callout": ["吹き出し", "Callout", "Тайлбар бөмбөлөг"],
  "viewer.calloutShape": ["吹き出し（{{shape}}）", "Callout ({{shape}})", "Тайлбар бөмбөлөг ({{shape}})"],
  "viewer.calloutShapeHint": [
    "{{shape}}の吹き出し: ドラッグで大きさを決めるか、クリックで置きます",
    "{{shape}} callout: drag to size it or click to place it",
    "{{shape}} тайлбар бөмбөлөг: чирж хэмжээг нь тогтооно эсвэл дарж байрлуулна",
  ],
  "viewer.roundedRectangle": ["角丸四角形", "Rounded rectangle", "Булан нь бөөрөнхий тэгш өнцөгт"],
  "updates.stickyHint": [
    "クリックで付箋を貼り、そのまま文字を入力します",
    "Click to put a sticky tag on the page and type into it",
    "Дарж наалт байрлуулаад шууд бичнэ",
  ],
  "updates.linkHint": [
    "ドラッグかクリックでリンクの範囲を決め、行き先のページかWebアドレスを入力します",
    "Drag or click to place a link, then enter the page or web address it leads to",
    "Чирж эсвэл дарж холбоос байрлуулаад очих хуудас эсвэл вэб хаягийг оруулна",
  ],
  "updates.linkTarget": ["リンク先", "Link target", "Холбоосын хаяг"],
  "updates.targetPrompt": [
    "ページ番号（1〜{{count}}）か、http:// / https:// / www. で始まるWebアドレスを入力してください",
    "Enter a page number (1 to {{count}}) or a web address starting with http://, https:// or www.",
    "Хуудасны дугаар (1–{{count}}) эсвэл http://, https://, www.-ээр эхэлсэн вэб хаяг оруулна уу",
  ],
  "updates.pageAddress": ["ページ番号またはWebアドレス", "Page number or web address", "Хуудасны дугаар эсвэл вэб хаяг"],
  "updates.confirm": ["決定", "OK", "Болсон"],
  "updates.targetInvalid": [
    "ページ番号か安全なWebアドレスを入力してください",
    "Enter a page number or a safe web address",
    "Хуудасны дугаар эсвэл аюулгүй вэб хаяг оруулна уу",
  ],
  "updates.clickWeb": ["クリックで開く: {{url}}", "Click to open {{url}}", "Дарж нээх: {{url}}"],
  "updates.clickPage": ["クリックで {{page}} ページへ移動", "Click to go to page {{page}}", "Дарж {{page}}-р хуудас руу очих"],
  "updates.inView": [
    "（リンクをたどるには表示モードにしてください）",
    "(switch to view mode to follow the link)",
    "(холбоосоор очихын тулд харах горимд шилжинэ үү)",
  ],
  "updates.emptyLink": ["このリンクには行き先がありません", "This link leads nowhere", "Энэ холбоос хаашаа ч хөтлөхгүй"],
  "updates.unsafeLink": [
    "安全でないアドレスのため開きません",
    "This address is not safe and will not be opened",
    "Энэ хаяг аюулгүй биш тул нээхгүй",
  ],
  "updates.openWebAsk": ["Webページを開きますか？", "Open the web page?", "Вэб хуудсыг нээх үү?"],
  "updates.confirmUrl": [
    "次のアドレスをブラウザで開きます:\n{{url}}",
    "This address will open in your browser:\n{{url}}",
    "Дараах хаягийг хөтчөөр нээнэ:\n{{url}}",
  ],
  "updates.openFailed": ["開けませんでした: {{error}}", "Could not open it: {{error}}", "Нээж чадсангүй: {{error}}"],
  "updates.unsupportedLink": [
    "この種類のリンクは実行できません",
    "This kind of link cannot be followed",
    "Энэ төрлийн холбоосыг дагах боломжгүй",
  ],
  "updates.pageNumber": ["{{page}} ページ", "Page {{page}}", "{{page}}-р хуудас"],
  "updates.notPage": ["行き先なし", "No target", "Хаяггүй"],
  "updates.attachment": ["添付ファイル", "Attachment", "Хавсралт"],
};
