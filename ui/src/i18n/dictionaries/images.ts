// Images opened as one combined PDF document.
import type { Rows } from "./rows";

export const images: Rows = {
  "updates.convertingFile": ["{{file}} を PDF にしています…", "Making a PDF of {{file}}…", "{{file}}-г PDF болгож байна…"],
  "updates.convertingCount_one": ["{{count}} 個の画像を 1 つの PDF にしています…", "Combining {{count}} image into one PDF…", "{{count}} зургийг нэг PDF болгож байна…"],
  "updates.convertingCount_other": ["{{count}} 個の画像を 1 つの PDF にしています…", "Combining {{count}} images into one PDF…", "{{count}} зургийг нэг PDF болгож байна…"],
  "updates.converted": ["画像を PDF にしました", "The image is now a PDF", "Зургийг PDF болголоо"],
  "updates.convertedCount": [
    "{{images}} 個の画像を {{pages}} ページの PDF にしました",
    "Made one PDF of the images (images: {{images}}, pages: {{pages}})",
    "{{images}} зургийг {{pages}} хуудастай PDF болголоо",
  ],
  "updates.skippedImages": [
    "読めなかったファイル:\n{{files}}",
    "Files that could not be read:\n{{files}}",
    "Уншиж чадаагүй файлууд:\n{{files}}",
  ],
  "updates.imageOcr": [
    "文字を検索できるようにするには OCR を使ってください",
    "Use OCR to make the text searchable",
    "Текстийг хайх боломжтой болгохын тулд OCR ашиглана уу",
  ],
  "updates.imageSave": [
    "まだ保存されていません。名前を付けて保存してください",
    "Not saved yet: use Save as to keep it",
    "Хараахан хадгалаагүй байна: «Өөрөөр хадгалах»-аар хадгална уу",
  ],
};
